// Method 6, imploding: literals and copies from a 4 KB or 8 KB window, the
// copies' lengths and distances (and, with three trees, the literals) in
// Shannon-Fano codes whose lengths the stream gives first. General-purpose
// bit 1 asks for the 8 KB window, bit 2 for the literal tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/dos/zip/BitInput.h"

namespace pc {

class Explode {
 public:
  Explode(BitInput& in, uint16_t flags);
  bool Read(uint8_t* into, std::size_t count);  // as Unshrink::Read

 private:
  static constexpr int Window = 8192;
  static constexpr int LongestCode = 16;

  // A code's value read as the stream gives it, lowest bit first, is its
  // place in a table as wide as the tree's longest code.
  struct Tree {
    int Width = 0;
    std::vector<uint16_t> Table;  // symbol << 5 | code length; 0 where no code leads
  };

  bool ReadTree(Tree& tree, int symbols);
  bool Symbol(const Tree& tree, uint32_t& symbol);

  BitInput& in_;
  bool bigWindow_;
  bool literalTree_;
  bool started_ = false;
  Tree literals_, lengths_, distances_;
  uint8_t window_[Window] = {};  // zeros before the start
  uint32_t written_ = 0;
  uint32_t copyLeft_ = 0;
  uint32_t copyFrom_ = 0;
};

}  // namespace pc
