// Methods 2 to 5, reducing with compression factors 1 to 4: each byte is
// read either whole or as its place in the set of bytes that followed the
// one before it, and the bytes so read are runs, DLE (144) bringing in a
// copy of up to a few hundred bytes from as far back as 4 KB.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dos/zip/BitInput.h"

namespace pc {

class Unreduce {
 public:
  Unreduce(BitInput& in, int factor);  // factor 1 to 4: methods 2 to 5
  bool Read(uint8_t* into, std::size_t count);  // as Unshrink::Read

 private:
  static constexpr int Window = 4096;

  bool ReadFollowers();
  bool NextByte(uint8_t& byte);

  BitInput& in_;
  int factor_;
  bool started_ = false;
  uint8_t last_ = 0;  // the byte read last, before the runs are expanded
  uint8_t count_[256] = {};
  uint8_t followers_[256][64];
  // The bytes given so far, the last Window of them; zeros before the start.
  uint8_t window_[Window] = {};
  uint32_t written_ = 0;
  int copyLeft_ = 0;
  uint32_t copyFrom_ = 0;
};

}  // namespace pc
