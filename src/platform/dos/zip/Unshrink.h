// Method 1, shrinking: LZW whose codes grow from 9 to 13 bits only when the
// stream says so (256 then 1), and whose full table is cleared of its
// leaves only, again when the stream says so (256 then 2); freed codes are
// given out again lowest first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dos/zip/BitInput.h"

namespace pc {

class Unshrink {
 public:
  explicit Unshrink(BitInput& in);
  // The next `count` bytes of the entry; false when the stream is damaged
  // or ends before them.
  bool Read(uint8_t* into, std::size_t count);

 private:
  static constexpr int Codes = 8192;
  static constexpr int Control = 256;
  static constexpr int FirstFree = 257;

  bool Decode();
  int Spell(int code, int end);
  void ClearLeaves();
  void FindFree(int from);

  BitInput& in_;
  int width_ = 9;
  int previous_ = -1;        // the last code that stood for a string
  int free_ = FirstFree;     // the lowest free code, Codes when none is
  uint16_t prefix_[Codes];
  uint8_t suffix_[Codes];
  bool used_[Codes];
  // A code's string is spelt backwards from the end; what is still to be
  // given out runs from pending_ to the end.
  uint8_t text_[Codes];
  int pending_ = Codes;
};

}  // namespace pc
