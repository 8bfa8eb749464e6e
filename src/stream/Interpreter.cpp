#include "stream/Interpreter.h"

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

struct Parameters {
  uint16_t Value[MaxParameters] = {};
  uint8_t Count = 0;

  // A sixth parameter and any after it are read and dropped.
  void Add(uint16_t v) {
    if (Count < MaxParameters) Value[Count++] = v;
  }
};

void SelectGraphicRendition(AnsiTarget& target, uint16_t p) {
  CursorState& c = target.Cursor;
  switch (p) {
    case 0:
      c.Foreground = 7;
      c.Background = 0;
      c.Blink = false;
      return;
    case 1:
      if (c.Foreground < 8) c.Foreground = uint8_t(c.Foreground + 8);
      return;
    case 5:
      if (target.BrightBackgrounds) {
        if (c.Background < 8) c.Background = uint8_t(c.Background + 8);
      } else {
        c.Blink = true;
      }
      return;
    case 7:
      c.Foreground = 0;
      c.Background = 7;
      c.Blink = false;
      return;
    case 8:
      c.Foreground = 0;
      c.Background = 0;
      c.Blink = false;
      return;
    default:
      break;
  }
  // The bright half sticks: a new colour keeps it.
  if (p >= 30 && p <= 37) {
    c.Foreground = uint8_t(AnsiToPc[p - 30] + (c.Foreground >= 8 ? 8 : 0));
  } else if (p >= 40 && p <= 47) {
    c.Background = uint8_t(AnsiToPc[p - 40] + (c.Background >= 8 ? 8 : 0));
  }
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

// Most sequences lie wholly inside the block: they are read in place and
// taken at once. One that runs into the end of the block or of the file is
// read again byte by byte, across the refill or up to the end.
uint8_t ReadParameters(ByteSource& source, Parameters& params) {
  const std::span<const uint8_t> ahead = source.Ahead(BlockSize);
  const uint8_t* p = ahead.data();
  const uint8_t* const end = p + ahead.size();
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

}  // namespace

uint8_t InterpretSequence(AnsiTarget& target, ByteSource& source) {
  Parameters params;
  uint8_t b = ReadParameters(source, params);
  // A sequence cut off by the end of the file does nothing.
  if (source.PastEnd()) return b;

  CursorState& c = target.Cursor;
  const uint8_t count = params.Count;
  const uint16_t p1 = params.Value[0];
  const uint16_t p2 = params.Value[1];
  switch (b) {
    case '=':
    case '?':
      // A private sequence ends at its final byte (40h-7Eh), whichever it
      // is: waiting for an "h" lost the picture after ESC [ ? 25 l.
      while (b < 0x40 || b > 0x7E) b = source.Next();
      break;
    case 'A':
      if (count == 0) {
        target.RowUp();
      } else {
        for (uint16_t i = 0; i < p1 && target.RowUp(); ++i) {
        }
      }
      break;
    case 'B':
      if (count == 0) {
        target.RowDown();
      } else {
        for (uint16_t i = 0; i < p1 && target.RowDown(); ++i) {
        }
      }
      break;
    case 'C':
      if (count == 0) {
        if (c.Column < LastColumn) ++c.Column;
      } else {
        const int column = c.Column + p1;
        c.Column = uint8_t(column > LastColumn ? LastColumn : column);
      }
      break;
    case 'D':
      if (count == 0) {
        if (c.Column > 1) --c.Column;
      } else if (p1 >= c.Column) {
        c.Column = 1;
      } else {
        c.Column = uint8_t(c.Column - p1);
      }
      break;
    case 'H': {
      const int row = count >= 1 ? (p1 & 0xFF) : 1;
      int column = count >= 2 ? (p2 & 0xFF) : 1;
      if (column < 1) column = 1;
      if (column > LastColumn) column = LastColumn;
      c.Column = uint8_t(column);
      target.RowToTop();
      for (int i = 1; i < row && target.RowDown(); ++i) {
      }
      break;
    }
    case 's':
      c.SavedColumn = c.Column;
      c.SavedRow = c.CurrentRow;
      break;
    case 'u':
      // A saved row that has scrolled out of the window is never met: the
      // walk then ends on the bottom row.
      c.Column = c.SavedColumn;
      target.RowToTop();
      while (c.CurrentRow != c.SavedRow && target.RowDown()) {
      }
      break;
    case 'J':
      target.ClearScreen();
      target.RowToTop();
      c.Column = 1;
      c.SavedColumn = 1;
      c.SavedRow = c.CurrentRow;
      break;
    case 'K':
      for (int column = c.Column; column <= LastColumn; ++column) target.PutCell(uint8_t(column), ' ');
      break;
    case 'm':
      if (count == 0) {
        SelectGraphicRendition(target, 0);
      } else {
        for (uint8_t i = 0; i < count; ++i) SelectGraphicRendition(target, params.Value[i]);
      }
      break;
    default:
      break;
  }
  return b;
}
