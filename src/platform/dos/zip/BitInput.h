// The compressed bytes of a PKZIP 1 entry as a stream of bits, lowest bit of
// each byte first, as shrink, reduce and implode all write them. The bytes
// are pulled from their source as the decoder needs them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

class CompressedBytes {
 public:
  virtual ~CompressedBytes() = default;
  // Up to count bytes: how many were read, 0 at the end, -1 on a read error.
  virtual long Fill(uint8_t* into, std::size_t count) = 0;
};

class BitInput {
 public:
  explicit BitInput(CompressedBytes& from) : from_(from) {}
  BitInput(const BitInput&) = delete;
  BitInput& operator=(const BitInput&) = delete;

  // The next n bits (n at most 32), the first one lowest; false when the
  // stream ends first.
  bool Take(int n, uint32_t& value) {
    if (count_ < n && !Refill(n)) return false;
    value = uint32_t(bits_ & ((uint64_t(1) << n) - 1));
    bits_ >>= n;
    count_ -= n;
    return true;
  }
  // The next n bits (n at most 32) without taking them, zeros past the end
  // of the stream; `have` says how many of them are the stream's.
  uint32_t Peek(int n, int& have) {
    if (count_ < n) Refill(n);
    have = count_ < n ? count_ : n;
    return uint32_t(bits_ & ((uint64_t(1) << n) - 1));
  }
  void Drop(int n) {  // n no more than Peek's `have`
    bits_ >>= n;
    count_ -= n;
  }
  // Whether the source itself failed, rather than the stream ending.
  bool SourceFailed() const { return failed_; }

 private:
  bool Refill(int n) {
    if (end_ - at_ >= 8) {
      // Whole bytes up to 57 to 64 bits at once; the rest of the word is read again next time.
      uint64_t word = 0;
      for (int i = 7; i >= 0; --i) word = word << 8 | buffer_[at_ + std::size_t(i)];
      bits_ |= word << count_;
      const int taken = (63 - count_) >> 3;
      at_ += std::size_t(taken);
      count_ += taken * 8;
      return count_ >= n;
    }
    while (count_ <= 56) {
      if (at_ == end_) {
        if (ended_) break;
        const long got = from_.Fill(buffer_, sizeof buffer_);
        if (got <= 0) {
          ended_ = true;
          failed_ = got < 0;
          break;
        }
        at_ = 0;
        end_ = std::size_t(got);
      }
      bits_ |= uint64_t(buffer_[at_++]) << count_;
      count_ += 8;
    }
    return count_ >= n;
  }

  CompressedBytes& from_;
  uint64_t bits_ = 0;
  int count_ = 0;
  uint8_t buffer_[16384];
  std::size_t at_ = 0, end_ = 0;
  bool ended_ = false, failed_ = false;
};

}  // namespace pc
