/*
 * Expands a reduced entry in two layers: NextByte undoes the follower-set coding, and Read expands
 * the DLE runs in the bytes it yields. The first Read takes the follower sets off the stream
 * before any data. A copy's progress is kept in the object, so one cut off by a full buffer
 * resumes in the next call.
 */
#include "platform/dos/zip/Unreduce.h"

namespace pc {

namespace {

constexpr uint8_t Dle = 144;

// The bits of an index into a follower set of n bytes.
int IndexBits(int n) {
  // Never below 1: a one-byte set still spends a bit, and 5 bytes take 3.
  int bits = 1;
  while ((1 << bits) < n) ++bits;
  return bits;
}

}  // namespace

Unreduce::Unreduce(BitInput& in, int factor) : in_(in), factor_(factor) {}

// The sets come first, the last byte's first: a 6-bit count, then the bytes.
bool Unreduce::ReadFollowers() {
  for (int j = 255; j >= 0; --j) {
    uint32_t n = 0;
    if (!in_.Take(6, n)) return false;
    // Six bits give at most 63, within the 64 places of a set.
    count_[j] = uint8_t(n);
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t byte = 0;
      if (!in_.Take(8, byte)) return false;
      followers_[j][i] = uint8_t(byte);
    }
  }
  return true;
}

bool Unreduce::NextByte(uint8_t& byte) {
  uint32_t value = 0;
  const int n = count_[last_];
  if (n == 0) {
    if (!in_.Take(8, value)) return false;
  } else {
    uint32_t whole = 0;
    if (!in_.Take(1, whole)) return false;
    if (whole != 0) {
      if (!in_.Take(8, value)) return false;
    } else {
      uint32_t index = 0;
      if (!in_.Take(IndexBits(n), index) || index >= uint32_t(n)) return false;
      value = followers_[last_][index];
    }
  }
  byte = uint8_t(value);
  // DLE, length and distance bytes also select the next set; copied bytes do not.
  last_ = byte;
  return true;
}

bool Unreduce::Read(uint8_t* into, std::size_t count) {
  if (!started_) {
    if (!ReadFollowers()) return false;
    started_ = true;
  }
  const int lengthBits = 8 - factor_;
  const int longLength = (1 << lengthBits) - 1;
  while (count > 0) {
    if (copyLeft_ > 0) {
      // Going byte by byte lets a copy overlap its own output: distance 1 repeats the last byte.
      const uint8_t b = window_[copyFrom_++ % Window];
      window_[written_++ % Window] = b;
      *into++ = b;
      --count;
      --copyLeft_;
      continue;
    }
    uint8_t c = 0;
    if (!NextByte(c)) return false;
    if (c == Dle) {
      uint8_t v = 0;
      if (!NextByte(v)) return false;
      if (v == 0) {
        c = Dle;
      } else {
        // With factor 2, v = 0x45 and low = 0x10 copy 5 + 3 bytes from 256 + 16 + 1 = 273 back.
        int length = v & longLength;
        if (length == longLength) {
          uint8_t more = 0;
          if (!NextByte(more)) return false;
          length += more;
        }
        uint8_t low = 0;
        if (!NextByte(low)) return false;
        const uint32_t distance = ((uint32_t(v) >> lengthBits) << 8) + low + 1;
        // Before the start are zeros, as the window was made.
        copyFrom_ = written_ + Window - distance;
        copyLeft_ = length + 3;
        continue;
      }
    }
    window_[written_++ % Window] = c;
    *into++ = c;
    --count;
  }
  return true;
}

}  // namespace pc
