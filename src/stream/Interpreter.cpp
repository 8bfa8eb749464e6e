#include "stream/Interpreter.h"

#include <algorithm>

#include "screen/FileWidth.h"

namespace {

using namespace ControlBytes;

// The digits of one parameter as they arrive. Their value wraps to 16 bits,
// but a string worth 2^31 or more reads as 0, as a 32-bit conversion that
// fails would give it.
struct DigitString {
  uint16_t Length = 0;
  uint64_t Value = 0;
  bool TooLarge = false;

  void Append(uint8_t digit) {
    if (Length == MaxDigits) return;
    ++Length;
    if (TooLarge) return;
    Value = Value * 10 + (digit - '0');
    if (Value >= (uint64_t(1) << 31)) TooLarge = true;
  }
  uint16_t Take() {
    const uint16_t v = TooLarge ? 0 : uint16_t(Value);
    *this = {};
    return v;
  }
};

// One SGR parameter. Colours 30-37 and 40-47 keep the bright half (bit 3).
SequenceEffect SgrEffect(uint16_t p, bool brightBackgrounds) {
  using E = SequenceEffect;
  E e;
  switch (p) {
    case 0:  // 7 on 0, no blink
      e.And = E::ColoursCleared;
      e.Or = E::At(ForegroundByte, 7);
      break;
    case 1:  // bold: the bright half
      e.Or = E::At(ForegroundByte, 8);
      break;
    case 5:
      e.Or = brightBackgrounds ? E::At(BackgroundByte, 8) : E::At(BlinkByte, 1);
      break;
    case 7:  // black on grey, whatever the colours were
      e.And = E::ColoursCleared;
      e.Or = E::At(BackgroundByte, 7);
      break;
    case 8:
      e.And = E::ColoursCleared;
      break;
    default:
      if (p >= 30 && p <= 37) {
        e.And = ~E::At(ForegroundByte, 0xFF) | E::At(ForegroundByte, 8);
        e.Or = E::At(ForegroundByte, AnsiToPc[p - 30]);
      } else if (p >= 40 && p <= 47) {
        e.And = ~E::At(BackgroundByte, 0xFF) | E::At(BackgroundByte, 8);
        e.Or = E::At(BackgroundByte, AnsiToPc[p - 40]);
      }
      break;
  }
  return e;
}

// The 16 colours of the VGA's palette, by PC colour number, as 0xRRGGBB.
constexpr uint32_t VgaColours[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                     0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The PC colour among the first count nearest to r, g, b (the first of equals).
uint8_t NearestColour(int r, int g, int b, int count) {
  uint8_t best = 0;
  int bestDistance = 1 << 30;
  for (int i = 0; i < count; ++i) {
    const int dr = r - int(VgaColours[i] >> 16), dg = g - int(VgaColours[i] >> 8 & 0xFF), db = b - int(VgaColours[i] & 0xFF);
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) bestDistance = distance, best = uint8_t(i);
  }
  return best;
}

// A colour of the 256-colour table as a PC colour among the first count: its
// first 16 are the colours of SGR 30-37 and their bright halves; the 6x6x6
// cube and the grey ramp go to the nearest.
uint8_t Colour256(uint16_t n, int count) {
  if (n < 16) {
    const uint8_t pc = uint8_t(AnsiToPc[n & 7] | (n & 8));
    return pc < count ? pc : uint8_t(pc & 7);
  }
  if (n < 232) {
    constexpr int Level[6] = {0, 95, 135, 175, 215, 255};
    n = uint16_t(n - 16);
    return NearestColour(Level[n / 36], Level[n / 6 % 6], Level[n % 6], count);
  }
  const int grey = n < 256 ? 8 + 10 * (n - 232) : 255;
  return NearestColour(grey, grey, grey, count);
}

// 38 and 48 with 5;n or 2;r;g;b: the foreground or background set whole to a
// PC colour (a background 0-7, or 0-15 where bit 7 is a bright background).
// Returns how many parameters after p[0] the form takes; an incomplete form
// takes the rest, and leaves the colours as they were.
int ExtendedColour(const uint16_t* p, int left, bool brightBackgrounds, SequenceEffect& e) {
  using E = SequenceEffect;
  const bool foreground = p[0] == 38;
  const int count = foreground || brightBackgrounds ? 16 : 8;
  const int needs = left >= 2 && p[1] == 5 ? 2 : left >= 2 && p[1] == 2 ? 4 : 0;
  if (needs == 0) return 0;  // 38 or 48 alone: nothing, as any unknown code
  if (left <= needs) return left - 1;
  const uint8_t colour = needs == 2 ? Colour256(p[2], count)
                                    : NearestColour(std::min<int>(p[2], 255), std::min<int>(p[3], 255),
                                                    std::min<int>(p[4], 255), count);
  const E::Field field = foreground ? ForegroundByte : BackgroundByte;
  e.And = ~E::At(field, 0xFF);
  e.Or = E::At(field, colour);
  return needs;
}

// Parameter collection from any source of bytes; returns the final byte.
template <class NextFn>
uint8_t CollectParameters(Parameters& params, NextFn next) {
  DigitString digits;
  uint8_t b = next();
  if (b == ';') {
    params.Add(1);
    b = next();
  }
  for (;;) {
    if (b >= '0' && b <= '9') {
      digits.Append(b);
      b = next();
    } else if (b == ';') {
      b = next();
      params.Add(digits.Take());
    } else {
      if (digits.Length != 0) params.Add(digits.Take());
      return b;
    }
  }
}

constexpr bool IsDigit(uint8_t b) { return uint8_t(b - '0') <= 9; }

}  // namespace

// No digit string longer than 9 digits: no value can reach 2^31, and the
// digits' value is simply taken modulo 65536. Collects as CollectParameters
// does.
const uint8_t* ReadShortParameters(const uint8_t* p, const uint8_t* const end, Parameters& params, uint8_t& final) {
  if (p == end) return nullptr;
  uint8_t b = *p++;
  if (b == ';') {
    params.Add(1);
    if (p == end) return nullptr;
    b = *p++;
  }
  for (;;) {
    uint32_t value = 0;
    bool digits = false;
    if (IsDigit(b)) {
      digits = true;
      value = uint32_t(b - '0');
      for (int length = 1;; ++length) {
        if (p == end) return nullptr;
        b = *p++;
        if (!IsDigit(b)) break;
        if (length == 9) return nullptr;
        value = value * 10 + uint32_t(b - '0');
      }
    }
    if (b != ';') {
      if (digits) params.Add(uint16_t(value));
      final = b;
      return p;
    }
    params.Add(uint16_t(value));
    if (p == end) return nullptr;
    b = *p++;
  }
}

// Most sequences lie wholly inside the block: they are read in place and
// taken at once. One that runs into the end of the block or of the file is
// read again byte by byte, across the refill or up to the end.
uint8_t ReadParameters(ByteSource& source, Parameters& params) {
  const std::span<const uint8_t> ahead = source.Ahead(BlockSize);
  const uint8_t* p = ahead.data();
  const uint8_t* const end = p + ahead.size();
  uint8_t final = 0;
  if (const uint8_t* after = ReadShortParameters(p, end, params, final)) {
    source.Skip(after);
    return final;
  }
  params = {};
  bool ranOut = false;
  const uint8_t b = CollectParameters(params, [&p, end, &ranOut]() -> uint8_t {
    if (p == end) {
      ranOut = true;
      return PastEndByte;
    }
    return *p++;
  });
  if (!ranOut) {
    source.Skip(p);
    return b;
  }
  params = {};
  return CollectParameters(params, [&source] { return source.Next(); });
}

bool EffectOf(uint8_t final, const Parameters& params, bool brightBackgrounds, SequenceEffect& effect) {
  const uint16_t p1 = params.Value[0];
  effect = {};
  // The loop acts on remembered sequences by that table: it is the one list.
  if (!HasEffect(final)) return false;
  switch (final) {
    case 'm':
      if (params.Count == 0) {
        effect = SgrEffect(0, brightBackgrounds);
      } else {
        for (int i = 0; i < params.Count; ++i) {
          const uint16_t p = params.Value[i];
          SequenceEffect one;
          if (p == 38 || p == 48)
            i += ExtendedColour(&params.Value[i], params.Count - i, brightBackgrounds, one);
          else
            one = SgrEffect(p, brightBackgrounds);
          effect = effect.Then(one);
        }
      }
      return true;
    case 'C':
      effect.ColumnDelta = int16_t(params.Count == 0 ? 1 : p1 < MaxViewColumns ? p1 : MaxViewColumns - 1);
      return true;
    case 'D':
      effect.ColumnDelta = int16_t(-(params.Count == 0 ? 1 : p1 < MaxViewColumns ? p1 : MaxViewColumns - 1));
      return true;
    default:
      return false;
  }
}

