// The loading loop of the pictures that are cells, not text: BIN, XBin,
// ArtWorx and iCE Draw, and PCBoard's text with its colour codes. It reads
// the file through the stream reader, as the ANSI loop does, and feeds the
// same target: a cell's colours into the cursor, the cell at its column, a
// line end at the end of each row of the file's width. So both viewers,
// pacing, PAUSE, Esc and the scroll-back act on them as on ANSI.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/PictureFormat.h"
#include "platform/Platform.h"
#include "stream/ByteSource.h"
#include "stream/Interpreter.h"
#include "stream/LoadingLoop.h"
#include "stream/StreamReader.h"

// A target's writer that takes (character, attribute) pairs whole.
template <class Writer>
concept PairWriter = requires(const Writer w, const uint8_t* p) { w.PutPairs(uint8_t(1), p, std::size_t(1)); };

// Cells in file order into the target's rows of the file's width.
template <class Target>
class CellSink {
 public:
  CellSink(Target& target, StreamReader& reader, const ByteSource& source, uint16_t width, uint64_t limit)
      : target_(target), reader_(reader), source_(source), width_(width), shownColumns_(target.Cursor.Width),
        left_(limit), paced_(reader.Bps != 0 && reader.Model != ModelReader), passStart_(source.Consumed()) {}

  bool Paced() const { return paced_; }
  // Cells still wanted (XBin's width x height).
  uint64_t Left() const { return left_; }
  uint64_t Shown() const { return shown_; }

  // count cells of pairs; false when loading stops (Esc, or every cell the
  // file claims is there).
  bool Put(const uint8_t* pairs, std::size_t count) {
    while (count > 0) {
      if (left_ == 0) return false;
      std::size_t n = std::size_t(width_ - column_);
      if (n > count) n = count;
      if (n > left_) n = std::size_t(left_);
      if (KeyWaiting()) ReadKeyDuringLoading(reader_);
      if (reader_.StopRequested) return false;
      if (column_ < shownColumns_) {
        const std::size_t room = std::size_t(shownColumns_ - column_);
        const std::size_t shown = n < room ? n : room;
        Write(uint16_t(column_ + 1), pairs, shown);
        shown_ += shown;
      }
      column_ = uint16_t(column_ + n);
      left_ -= n;
      pairs += 2 * n;
      count -= n;
      target_.Cursor.Column = uint16_t(column_ < shownColumns_ ? column_ + 1 : shownColumns_);
      if (paced_) Pace();
      if (column_ == width_) {
        column_ = 0;
        target_.Cursor.Column = 1;
        target_.NewLine();
      }
    }
    return left_ != 0;
  }

 private:
  void Write(uint16_t column, const uint8_t* pairs, std::size_t count) {
    using Writer = decltype(target_.Cells());
    if constexpr (PairWriter<Writer>) {
      target_.Cells().PutPairs(uint8_t(column), pairs, count);
    } else {
      CursorState& c = target_.Cursor;
      for (std::size_t i = 0; i < count; ++i, ++column) {
        const uint8_t attribute = pairs[2 * i + 1];
        c.Foreground = attribute & 0x0F;
        if (target_.BrightBackgrounds) {
          c.Background = attribute >> 4;
          c.Blink = false;
        } else {
          c.Background = (attribute >> 4) & 0x07;
          c.Blink = (attribute & 0x80) != 0;
        }
        c.Column = column;
        target_.Cells().Put(uint8_t(column), pairs[2 * i]);
      }
    }
  }

  // The bytes taken since the last pass count toward the next wait.
  void Pace() {
    const int32_t now = source_.Consumed();
    reader_.PacingCounter = uint16_t(reader_.PacingCounter + (now - passStart_));
    passStart_ = now;
    PaceWait(reader_);
  }

  Target& target_;
  StreamReader& reader_;
  const ByteSource& source_;
  uint16_t width_;
  // The columns the target's rows hold (Cursor.Width): a file's columns
  // beyond them are not shown.
  uint16_t shownColumns_;
  uint16_t column_ = 0;  // from 0, in the file's row
  uint64_t left_;
  uint64_t shown_ = 0;
  bool paced_;
  int32_t passStart_;
};

namespace formats_detail {

// Takes bytes up to the file offset `to`.
inline void SkipTo(ByteSource& source, int32_t to) {
  while (source.Consumed() < to && !source.AllConsumed()) {
    const std::span<const uint8_t> block = source.Ahead(std::size_t(to - source.Consumed()));
    source.Skip(block.data() + block.size());
  }
}

// Cells stored as they are: BIN, ArtWorx, an uncompressed XBin.
template <class Target>
void RawCells(CellSink<Target>& sink, ByteSource& source, int32_t end) {
  // A paced run takes a cell a pass; else a row's worth at a time.
  const std::size_t most = sink.Paced() ? 2 : std::size_t(BlockSize);
  while (end - source.Consumed() >= 2) {
    const std::span<const uint8_t> block = source.Ahead(std::size_t(end - source.Consumed()));
    if (block.size() >= 2) {
      const std::size_t bytes = (block.size() < most ? block.size() : most) & ~std::size_t(1);
      source.Skip(block.data() + bytes);
      if (!sink.Put(block.data(), bytes / 2)) return;
    } else {
      // A cell across two blocks.
      uint8_t pair[2];
      pair[0] = source.Next();
      pair[1] = source.Next();
      if (!sink.Put(pair, 1)) return;
    }
  }
}

// A buffer of decoded cells, handed on when full (a cell at a time when paced).
template <class Target>
struct PendingCells {
  static constexpr std::size_t Room = 256;
  explicit PendingCells(CellSink<Target>& sink) : Sink(sink) {}
  CellSink<Target>& Sink;
  uint8_t Pairs[2 * Room] = {};
  std::size_t Count = 0;
  bool Going = true;
  void Add(uint8_t character, uint8_t attribute) {
    Pairs[2 * Count] = character;
    Pairs[2 * Count + 1] = attribute;
    if (++Count == Room || Sink.Paced()) Flush();
  }
  void Flush() {
    if (Count != 0 && Going) Going = Sink.Put(Pairs, Count);
    Count = 0;
  }
};

// XBin's runs: a byte of kind and length, then what the kind says. A run
// that lies whole in the block is read in place; one across the block's end,
// or cut off by the file's, a byte at a time.
template <class Target>
void XBinRuns(CellSink<Target>& sink, ByteSource& source, int32_t end) {
  PendingCells<Target> out(sink);
  const auto more = [&](int32_t n) { return end - source.Consumed() >= n; };
  while (out.Going && sink.Left() > out.Count && more(1)) {
    const std::span<const uint8_t> block = source.Ahead(std::size_t(end - source.Consumed()));
    const uint8_t* p = block.data();
    const uint8_t* const last = p + block.size();
    // Runs in place while the next one is whole in the span.
    while (out.Going && sink.Left() > out.Count && p < last) {
      const uint8_t code = *p;
      const std::size_t length = std::size_t(code & 0x3F) + 1;
      const std::size_t kind = code >> 6;
      const std::size_t bytes = kind == 0 ? 2 * length : kind == 3 ? 2 : length + 1;
      if (std::size_t(last - p) < 1 + bytes) break;
      const uint8_t* q = p + 1;
      p += 1 + bytes;
      switch (kind) {
        case 0:
          for (std::size_t i = 0; i < length && out.Going; ++i, q += 2) out.Add(q[0], q[1]);
          break;
        case 1:
          for (std::size_t i = 0; i < length && out.Going; ++i) out.Add(q[0], q[1 + i]);
          break;
        case 2:
          for (std::size_t i = 0; i < length && out.Going; ++i) out.Add(q[1 + i], q[0]);
          break;
        default:
          for (std::size_t i = 0; i < length && out.Going; ++i) out.Add(q[0], q[1]);
          break;
      }
    }
    source.Skip(p);
    if (!out.Going || sink.Left() <= out.Count || !more(1)) break;
    // The next run crosses the block's end, or the file ends inside it.
    const uint8_t code = source.Next();
    const int length = (code & 0x3F) + 1;
    switch (code >> 6) {
      case 0:
        for (int i = 0; i < length && out.Going && more(2); ++i) {
          const uint8_t character = source.Next();
          out.Add(character, source.Next());
        }
        break;
      case 1: {
        if (!more(1)) break;
        const uint8_t character = source.Next();
        for (int i = 0; i < length && out.Going && more(1); ++i) out.Add(character, source.Next());
        break;
      }
      case 2: {
        if (!more(1)) break;
        const uint8_t attribute = source.Next();
        for (int i = 0; i < length && out.Going && more(1); ++i) out.Add(source.Next(), attribute);
        break;
      }
      default: {
        if (!more(2)) break;
        const uint8_t character = source.Next();
        const uint8_t attribute = source.Next();
        for (int i = 0; i < length && out.Going; ++i) out.Add(character, attribute);
        break;
      }
    }
  }
  out.Flush();
}

// iCE Draw: cells, where 01h 00h starts a run of a 16-bit count and a cell.
template <class Target>
void IceDrawCells(CellSink<Target>& sink, ByteSource& source, int32_t end) {
  PendingCells<Target> out(sink);
  while (out.Going && end - source.Consumed() >= 2) {
    const uint8_t character = source.Next();
    const uint8_t attribute = source.Next();
    if (character != 0x01 || attribute != 0x00) {
      out.Add(character, attribute);
      continue;
    }
    if (end - source.Consumed() < 4) break;
    uint32_t count = source.Next();
    count |= uint32_t(source.Next()) << 8;
    const uint8_t c = source.Next();
    const uint8_t a = source.Next();
    for (uint32_t i = 0; i < count && out.Going; ++i) out.Add(c, a);
  }
  out.Flush();
}

}  // namespace formats_detail

// PCBoard: text with @X colours, @CLS@ and @POS:nn@, lines wrapping at the
// cursor's width (80 unless the record gives more).
template <class Target>
class PcBoardText {
 public:
  PcBoardText(Target& target, StreamReader& reader, ByteSource& source)
      : target_(target), reader_(reader), source_(source), paced_(reader.Bps != 0 && reader.Model != ModelReader) {}

  // Returns how many cells were shown.
  uint64_t Run(int32_t end) {
    while (source_.Consumed() < end && !stopped_) {
      const int32_t before = source_.Consumed();
      const uint8_t b = source_.Next();
      if (KeyWaiting()) ReadKeyDuringLoading(reader_);
      if (reader_.StopRequested) break;
      Byte(b);
      if (paced_) {
        reader_.PacingCounter = uint16_t(reader_.PacingCounter + (source_.Consumed() - before));
        PaceWait(reader_);
      }
    }
    // A code cut off by the end is text.
    const std::size_t n = pending_;
    pending_ = 0;
    for (std::size_t i = 0; i < n && !stopped_; ++i) Text(held_[i]);
    return shown_;
  }

 private:
  static int Hex(uint8_t b) {
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'A' && b <= 'F') return b - 'A' + 10;
    if (b >= 'a' && b <= 'f') return b - 'a' + 10;
    return -1;
  }

  enum class Code { Partial, None, Done };

  // What the held bytes are: the start of a code, no code, or a code acted on.
  Code Look() {
    const uint8_t* h = held_;
    const std::size_t n = pending_;
    if (n < 2) return Code::Partial;
    if (h[1] == 'X') {
      if (n >= 3 && Hex(h[2]) < 0) return Code::None;
      if (n < 4) return Code::Partial;
      if (Hex(h[3]) < 0) return Code::None;
      SetAttribute(uint8_t(Hex(h[2]) << 4 | Hex(h[3])));
      return Code::Done;
    }
    static constexpr char Cls[] = "@CLS@";
    if (h[1] == 'C') {
      for (std::size_t i = 2; i < n; ++i)
        if (h[i] != uint8_t(Cls[i])) return Code::None;
      if (n < 5) return Code::Partial;
      ClearScreen();
      return Code::Done;
    }
    static constexpr char Pos[] = "@POS:";
    if (h[1] == 'P') {
      for (std::size_t i = 2; i < n && i < 5; ++i)
        if (h[i] != uint8_t(Pos[i])) return Code::None;
      if (n <= 5) return Code::Partial;
      // One or two digits, then "@".
      std::size_t i = 5;
      int column = 0;
      while (i < n && h[i] >= '0' && h[i] <= '9') column = column * 10 + (h[i++] - '0');
      const std::size_t digits = i - 5;
      if (digits > 2 || (i < n && (h[i] != '@' || digits == 0))) return Code::None;
      if (i == n) return Code::Partial;
      MoveTo(column);
      return Code::Done;
    }
    return Code::None;
  }

  void Byte(uint8_t b) {
    if (pending_ == 0) {
      if (b == '@') {
        held_[pending_++] = b;
        return;
      }
      Text(b);
      return;
    }
    held_[pending_++] = b;
    switch (Look()) {
      case Code::Partial:
        return;
      case Code::Done:
        pending_ = 0;
        return;
      case Code::None: {
        // The "@" is text; what followed it is looked at again.
        uint8_t rest[sizeof held_];
        const std::size_t n = pending_ - 1;
        for (std::size_t i = 0; i < n; ++i) rest[i] = held_[i + 1];
        pending_ = 0;
        Text('@');
        for (std::size_t i = 0; i < n; ++i) Byte(rest[i]);
        return;
      }
    }
  }

  void SetAttribute(uint8_t a) {
    CursorState& c = target_.Cursor;
    c.Foreground = a & 0x0F;
    if (target_.BrightBackgrounds) {
      c.Background = a >> 4;
      c.Blink = false;
    } else {
      c.Background = (a >> 4) & 0x07;
      c.Blink = (a & 0x80) != 0;
    }
  }

  void ClearScreen() {
    CursorState& c = target_.Cursor;
    target_.ClearScreen();
    target_.RowToTop();
    c.Column = 1;
    c.SavedColumn = 1;
    c.SavedRow = c.CurrentRow;
  }

  void MoveTo(int column) {
    const int last = target_.Cursor.Width;
    target_.Cursor.Column = uint16_t(column < 1 ? 1 : column > last ? last : column);
  }

  void LineEnd() {
    target_.Cursor.Column = 1;
    target_.NewLine();
  }

  void Text(uint8_t b) {
    using namespace ControlBytes;
    CursorState& c = target_.Cursor;
    switch (b) {
      case CtrlZ:
        stopped_ = true;
        return;
      case CarriageReturn:
        return;
      case LineFeed:
        LineEnd();
        return;
      case Backspace:
        if (c.Column != 1) --c.Column;
        return;
      case '\t': {
        const int next = ((c.Column - 1) / 8 + 1) * 8 + 1;
        if (next > c.Width) {
          LineEnd();
        } else {
          c.Column = uint8_t(next);
        }
        return;
      }
      default:
        target_.PutCell(c.Column, b);
        ++shown_;
        if (++c.Column == c.Width + 1) LineEnd();
        return;
    }
  }

  Target& target_;
  StreamReader& reader_;
  ByteSource& source_;
  bool paced_;
  bool stopped_ = false;
  uint8_t held_[8] = {};
  std::size_t pending_ = 0;
  uint64_t shown_ = 0;
};

// The whole load of a picture that is not ANSI text, from the reader's first
// block on; returns how many cells it showed. The reader's counts are up to
// date when it returns.
template <class Target>
uint64_t RunPictureLoop(Target& target, StreamReader& reader, const PictureFormat& f) {
  using namespace formats_detail;
  ByteSource source(reader);
  uint64_t shown = 0;
  const int32_t end = f.DataEnd < reader.FileSize ? f.DataEnd : reader.FileSize;
  SkipTo(source, f.DataStart);
  if (f.Kind == PictureKind::PcBoard) {
    shown = PcBoardText<Target>(target, reader, source).Run(end);
  } else if (f.Width != 0) {
    const uint64_t limit = f.Kind == PictureKind::XBin || f.Kind == PictureKind::IceDraw ? f.Cells : ~uint64_t(0);
    CellSink<Target> sink(target, reader, source, f.Width, limit);
    if (f.Kind == PictureKind::IceDraw) {
      IceDrawCells(sink, source, end);
    } else if (f.Kind == PictureKind::XBin && f.Compressed) {
      XBinRuns(sink, source, end);
    } else {
      RawCells(sink, source, end);
    }
    shown = sink.Shown();
  }
  reader.PacingCounter = 0;
  source.Store();
  return shown;
}
