// The viewed file's bytes as the loading loop and the interpreter take
// them: read straight from the reader's block through a pointer, with the
// block's end beside it. Bytes are handed out as NextByte would, one at a
// time or as a span read in place and then taken whole, and the next block
// is read as soon as the last byte of a block is taken. The reader's counts are brought up to date
// by Store; until then only the source knows where it stands.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "stream/StreamReader.h"

// The bytes of a file that are not simply shown.
namespace ControlBytes {
constexpr uint8_t Backspace = 8;
constexpr uint8_t LineFeed = 10;
constexpr uint8_t CarriageReturn = 13;
constexpr uint8_t CtrlZ = 26;  // ends the picture
constexpr uint8_t Esc = 27;
}  // namespace ControlBytes

// What the loading loop makes of a byte it takes, by table: a byte that is
// simply shown and ends nothing, or one of the five it treats apart.
enum class ByteKind : uint8_t { Shown, Esc, Backspace, LineFeed, CarriageReturn, CtrlZ };

inline constexpr auto ByteKinds = [] {
  using namespace ControlBytes;
  std::array<ByteKind, 256> kinds{};
  kinds[Esc] = ByteKind::Esc;
  kinds[Backspace] = ByteKind::Backspace;
  kinds[LineFeed] = ByteKind::LineFeed;
  kinds[CarriageReturn] = ByteKind::CarriageReturn;
  kinds[CtrlZ] = ByteKind::CtrlZ;
  return kinds;
}();

// A byte the dispatch simply shows and that ends nothing: every byte but
// ESC, BS, LF, CR and 26. Above ESC it is known from the byte itself,
// without waiting for the table's load.
constexpr bool IsPlain(uint8_t b) { return b > ControlBytes::Esc || ByteKinds[b] == ByteKind::Shown; }

class ByteSource {
 public:
  // Starts where the reader stands.
  explicit ByteSource(StreamReader& reader) : reader_(reader) { Load(); }

  // Past the end of the file PastEndByte, which ends any sequence; PastEnd
  // then says so.
  uint8_t Next() {
    if (position_ == end_) [[unlikely]]
      return PastTheEnd();
    const uint8_t b = *position_++;
    if (position_ == end_) [[unlikely]]
      EndOfBlock();
    return b;
  }

  bool AllConsumed() const { return position_ == end_; }
  // The next byte, not taken; only before AllConsumed.
  uint8_t Peek() const { return *position_; }
  bool PastEnd() const { return pastEnd_; }
  int32_t Consumed() const { return blockStart_ + int32_t(position_ - reader_.Buffer); }

  // The span fast path: the bytes from the position on, at most `limit` of
  // them and never past what the block holds of the file, to be read in
  // place by a caller that keeps the position and the end in locals and then
  // takes what it used with Skip. Empty once every byte is taken.
  std::span<const uint8_t> Ahead(std::size_t limit) const {
    return {position_, end_ - position_ > std::ptrdiff_t(limit) ? position_ + limit : end_};
  }
  // Takes the bytes of the span before `to`.
  void Skip(const uint8_t* to) {
    position_ = to;
    if (position_ == end_) [[unlikely]]
      EndOfBlock();
  }

  // BlockPosition, Consumed and PastEnd of the reader as the source has them.
  void Store();

 private:
  void Load();
  void EndOfBlock();
  uint8_t PastTheEnd();

  StreamReader& reader_;
  const uint8_t* position_ = nullptr;
  const uint8_t* end_ = nullptr;  // the block's bytes of the file end here
  int32_t blockStart_ = 0;        // Consumed at the block's first byte
  bool pastEnd_ = false;
};
