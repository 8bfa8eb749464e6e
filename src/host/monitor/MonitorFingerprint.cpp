// Change detection for front ends: hashing the inputs of a frame costs a few
// microseconds, composing and comparing the pictures a good part of a
// millisecond.
#include <algorithm>
#include <bit>
#include <cstring>

#include "host/monitor/Monitor.h"

namespace pc {
namespace {

// Four lanes mixed independently, so the multiplies overlap.
class Hash {
 public:
  // 45 bytes go in as one block of 32 over the four lanes, one word of 8 into lane 0, and a tail
  // of 5 into lane 1.
  void Bytes(const uint8_t* p, std::size_t n) {
    for (; n >= 32; p += 32, n -= 32) {
      uint64_t w[4];
      std::memcpy(w, p, 32);
      for (int i = 0; i < 4; ++i) lane_[i] = Mix(lane_[i], w[i]);
    }
    for (; n >= 8; p += 8, n -= 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      lane_[0] = Mix(lane_[0], word);
    }
    uint64_t tail = 0;
    std::memcpy(&tail, p, n);
    // The tail's length is mixed in as well, so two zero bytes and three zero bytes hash
    // differently.
    lane_[1] = Mix(lane_[1], tail ^ (uint64_t(n) << 56));
  }
  void Value(uint64_t v) { lane_[2] = Mix(lane_[2], v); }
  // Folds the lanes one after another, so it matters which lane a value ended in.
  uint64_t Result() const {
    uint64_t h = 0;
    for (uint64_t l : lane_) h = Mix(h, l);
    return h ^ (h >> 29);
  }

 private:
  // Multiplying by an odd number and folding the high half down can both be undone, so from the
  // same state two different words never give the same result.
  static uint64_t Mix(uint64_t h, uint64_t v) {
    h = (h ^ v) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 32);
  }
  uint64_t lane_[4] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull,
                       0x082EFA98EC4E6C89ull};
};

// Bit 7 of any attribute (the odd bytes), four cells at a time.
bool AnyBlinking(const uint8_t* cells, std::size_t bytes) {
  std::size_t i = 0;
  for (; i + 8 <= bytes; i += 8) {
    uint64_t word;
    std::memcpy(&word, cells + i, 8);
    // The mask depends on byte order: the second byte of a word in memory is bits 8 to 15 on a
    // little-endian machine and bits 48 to 55 on a big-endian one.
    if (word & (std::endian::native == std::endian::little ? 0x8000800080008000ull : 0x0080008000800080ull))
      return true;
  }
  // i is a multiple of 8 here, so setting bit 0 moves it to the next attribute byte.
  for (i |= 1; i < bytes; i += 2)
    if (cells[i] & 0x80) return true;
  return false;
}

}  // namespace

uint64_t DisplayFingerprint(const DisplayState& d) {
  Hash h;
  // Composing does not read SquarePixels, yet a change of it counts as a new frame.
  h.Value(uint64_t(d.Graphics) | uint64_t(d.SquarePixels) << 1);
  if (d.Dac != nullptr) h.Bytes(d.Dac, 768);
  if (!d.Graphics) {
    h.Bytes(d.AttributePalette, sizeof d.AttributePalette);
    h.Value(uint64_t(d.Columns) << 48 | uint64_t(d.Rows) << 32 | uint64_t(d.CharHeight) << 16 |
            uint64_t(d.CharWidth));
    h.Value(uint64_t(d.LineGraphics) | uint64_t(d.BlinkEnabled) << 1);
    bool blinking = false;
    if (d.TextCells != nullptr && d.Columns > 0 && d.Rows > 0) {
      const std::size_t n = std::size_t(d.Columns) * std::size_t(d.Rows) * 2;
      h.Bytes(d.TextCells, n);
      if (d.BlinkEnabled) blinking = AnyBlinking(d.TextCells, n);
    }
    // ComposeText reads these cells instead when panned, and they have one more column, which may
    // hold the only blinking character.
    if (d.TextPanning != 0 && d.PannedCells != nullptr) {
      const std::size_t n = std::size_t(d.Columns + 1) * std::size_t(d.Rows) * 2;
      h.Value(uint64_t(d.TextPanning));
      h.Bytes(d.PannedCells, n);
      if (d.BlinkEnabled) blinking = blinking || AnyBlinking(d.PannedCells, n);
    }
    // The blink phase matters only while something blinks.
    h.Value(blinking && d.BlinkPhaseOn);
    if (d.Font != nullptr && d.CharHeight > 0) h.Bytes(d.Font, std::size_t(d.CharHeight) * 256);
    // The address tells a loaded font from none. The same font at another address therefore also
    // counts as a change.
    h.Value(reinterpret_cast<uintptr_t>(d.Font));
    if (d.FontHigh != nullptr && d.CharHeight > 0) h.Bytes(d.FontHigh, std::size_t(d.CharHeight) * 256);
    h.Value(d.FontHigh != nullptr);
    // Adding 1 turns a position of -1 into 0, whose sign bits would otherwise spill over the other
    // fields.
    if (d.CursorVisible)
      h.Value(uint64_t(d.CursorColumn + 1) << 48 | uint64_t(d.CursorRow + 1) << 32 |
              uint64_t(d.CursorStart) << 16 | uint64_t(d.CursorEnd));
    return h.Result();
  }
  h.Value(uint64_t(d.Width) << 48 | uint64_t(d.Height) << 32 | uint64_t(d.PitchBytes) << 8 |
          uint64_t(d.DoubleLines) << 4 | uint64_t(d.Panning & 3));
  h.Value(d.StartAddress);
  for (const uint8_t* plane : d.Planes)
    if (plane == nullptr) return h.Result();
  // The bytes the shown lines read, plane by plane, with the wrap at 64 KiB:
  // one run when the lines follow each other without a gap, else line by line.
  const int lines = d.DoubleLines ? (d.Height + 1) / 2 : d.Height;
  // Bytes per plane that a line touches, rounded up: 320 dots take 80, and 81 once panning is 1.
  const uint32_t span = uint32_t((d.Width + (d.Panning & 3) + 3) / 4);
  const uint32_t pitch = uint32_t(d.PitchBytes);
  auto run = [&](uint32_t start, uint32_t length) {
    // A run from 65500 of 100 bytes is hashed as 36 bytes up to the end and 64 from the plane's
    // start.
    start &= 0xFFFF;
    length = std::min<uint32_t>(length, 65536);
    const uint32_t first = std::min<uint32_t>(length, 65536 - start);
    for (const uint8_t* plane : d.Planes) {
      h.Bytes(plane + start, first);
      if (first < length) h.Bytes(plane, length - first);
    }
  };
  if (lines <= 0) return h.Result();
  // 200 lines with pitch and span 80 make one run of 16000 bytes. A wider pitch leaves gaps, which
  // are skipped so that changes off the screen do not count.
  if (d.PitchBytes > 0 && pitch <= span) {
    run(d.StartAddress, uint32_t(lines - 1) * pitch + span);
  } else {
    for (int line = 0; line < lines; ++line) run(uint32_t(d.StartAddress) + uint32_t(line) * pitch, span);
  }
  return h.Result();
}

// Asking also records the frame, so a second call with the same state returns false; ask once per
// frame drawn.
bool FrameChangeDetector::Changed(const DisplayState& display, uint64_t extra) {
  const uint64_t fingerprint = DisplayFingerprint(display) ^ (extra * 0x9E3779B97F4A7C15ull);
  // known_ is tested as well because any value of last_, even 0, can be a real fingerprint.
  if (known_ && fingerprint == last_) return false;
  known_ = true;
  last_ = fingerprint;
  return true;
}

}  // namespace pc
