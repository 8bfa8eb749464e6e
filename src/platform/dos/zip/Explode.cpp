#include "platform/dos/zip/Explode.h"

#include <algorithm>
#include <numeric>

namespace pc {

Explode::Explode(BitInput& in, uint16_t flags) : in_(in), bigWindow_(flags & 2), literalTree_(flags & 4) {}

// A tree is given as a byte count less one, then bytes of a run of symbols
// (high nibble, less one) that share a code length (low nibble, less one).
bool Explode::ReadTree(Tree& tree, int symbols) {
  uint32_t bytes = 0;
  if (!in_.Take(8, bytes)) return false;
  std::vector<int> length;
  length.reserve(std::size_t(symbols));
  for (uint32_t i = 0; i <= bytes; ++i) {
    uint32_t run = 0;
    if (!in_.Take(8, run)) return false;
    const int n = int(run >> 4) + 1;
    if (int(length.size()) + n > symbols) return false;
    length.insert(length.end(), std::size_t(n), int(run & 15) + 1);
  }
  if (int(length.size()) != symbols) return false;
  uint32_t room = 0;  // of the codes' space, 1 << 16 in all
  for (const int bits : length) room += uint32_t(1) << (LongestCode - bits);
  if (room > (uint32_t(1) << LongestCode)) return false;  // more codes than their lengths allow

  // The longest codes are the lowest: in order of length, shortest first
  // and each length in the order of its symbols, codes are given from the
  // last, each one more than the one after it, counted in its own length.
  std::vector<int> order(static_cast<std::size_t>(symbols));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return length[std::size_t(a)] < length[std::size_t(b)]; });
  tree.Width = length[std::size_t(order.back())];
  tree.Table.assign(std::size_t(1) << tree.Width, 0);
  uint32_t code = 0, step = 0;
  int last = 0;
  for (int i = symbols - 1; i >= 0; --i) {
    const int symbol = order[std::size_t(i)];
    const int bits = length[std::size_t(symbol)];
    code += step;
    if (bits != last) {
      last = bits;
      step = uint32_t(1) << (LongestCode - bits);
    }
    // Read lowest bit first, the code's first bit is its highest.
    uint32_t reversed = 0;
    for (int b = 0; b < bits; ++b)
      if (code & (uint32_t(1) << (LongestCode - 1 - b))) reversed |= uint32_t(1) << b;
    for (uint32_t at = reversed; at < tree.Table.size(); at += uint32_t(1) << bits)
      tree.Table[at] = uint16_t(symbol << 5 | bits);
  }
  return true;
}

bool Explode::Symbol(const Tree& tree, uint32_t& symbol) {
  int have = 0;
  const uint32_t bits = in_.Peek(tree.Width, have);
  const uint16_t entry = tree.Table[bits];
  const int length = entry & 31;
  if (length == 0 || length > have) return false;
  in_.Drop(length);
  symbol = entry >> 5;
  return true;
}

bool Explode::Read(uint8_t* into, std::size_t count) {
  if (!started_) {
    if (literalTree_ && !ReadTree(literals_, 256)) return false;
    if (!ReadTree(lengths_, 64) || !ReadTree(distances_, 64)) return false;
    started_ = true;
  }
  const int lowBits = bigWindow_ ? 7 : 6;
  const uint32_t shortest = literalTree_ ? 3 : 2;
  while (count > 0) {
    if (copyLeft_ > 0) {
      const uint32_t n = uint32_t(std::min<std::size_t>(count, copyLeft_));
      for (uint32_t i = 0; i < n; ++i) {
        const uint8_t b = window_[copyFrom_++ % Window];
        window_[written_++ % Window] = b;
        into[i] = b;
      }
      into += n;
      count -= n;
      copyLeft_ -= n;
      continue;
    }
    uint32_t literal = 0;
    if (!in_.Take(1, literal)) return false;
    if (literal != 0) {
      uint32_t byte = 0;
      if (!(literalTree_ ? Symbol(literals_, byte) : in_.Take(8, byte))) return false;
      window_[written_++ % Window] = uint8_t(byte);
      *into++ = uint8_t(byte);
      --count;
      continue;
    }
    uint32_t low = 0, high = 0, length = 0;
    if (!in_.Take(lowBits, low) || !Symbol(distances_, high) || !Symbol(lengths_, length)) return false;
    length += shortest;
    if (length == 63 + shortest) {
      uint32_t more = 0;
      if (!in_.Take(8, more)) return false;
      length += more;
    }
    const uint32_t distance = (high << lowBits | low) + 1;
    copyFrom_ = written_ + Window - distance;
    copyLeft_ = length;
  }
  return true;
}

}  // namespace pc
