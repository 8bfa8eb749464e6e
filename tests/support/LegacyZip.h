// Encoders of PKZIP 1's methods, for archives that the tests make: shrink
// (LZW of 9 to 13 bits with the partial clear), reduce (follower sets over
// DLE runs, factors 1 to 4) and implode (Shannon-Fano trees over a 4 KB or
// 8 KB window). Plain and unhurried: they make streams the decoders must
// read, and say what those streams hold so that a test can be sure it
// reaches what it means to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// Bits as the three methods write them: the first one lowest in its byte.
class BitWriter {
 public:
  void Put(uint32_t value, int bits);
  std::string Bytes() const;  // the last byte filled with zeros

 private:
  std::string bytes_;
  uint32_t pending_ = 0;
  int count_ = 0;
};

struct ShrinkStats {
  int Width = 9;         // the widest code written
  int Clears = 0;        // partial clears
  int LastCleared = 0;   // of them, those that freed the code sent just before
  int NewestCodes = 0;   // codes sent as they were being made (the string, then its first byte)
};
std::string Shrink(const std::string& bytes, ShrinkStats* stats = nullptr);

struct ReduceStats {
  int Sets = 0;        // follower sets that are not empty
  int LargestSet = 0;
  int Copies = 0;      // DLE copies
  int LongCopies = 0;  // those whose length takes a byte of its own
  int Farthest = 0;
};
// factor 1 to 4 (methods 2 to 5); without followers every set is empty.
std::string Reduce(const std::string& bytes, int factor, bool followers = true, ReduceStats* stats = nullptr);

struct ImplodeStats {
  int Copies = 0;
  int LongCopies = 0;  // lengths that take a byte of their own
  int Farthest = 0;
  int LongestCode = 0;  // of the trees
};
// flags: general-purpose bit 1 the 8 KB window, bit 2 the literal tree.
std::string Implode(const std::string& bytes, uint16_t flags, ImplodeStats* stats = nullptr);

// The first bytes of a tree as implode gives it, for the code lengths of
// its symbols in order (each 1 to 16).
std::string ImplodeTree(const std::vector<int>& lengths);

}  // namespace testing_support
