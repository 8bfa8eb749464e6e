// The loading loop that both viewers run after opening the file: it owns
// the reader, the pacing and the Esc key, and hands the bytes to the
// interpreter.
#pragma once

#include <bit>
#include <cstddef>
#include <span>

#include "platform/Platform.h"
#include "stream/ByteSource.h"
#include "stream/Interpreter.h"
#include "stream/SequenceMemo.h"
#include "stream/Simd.h"
#include "stream/StreamReader.h"

// A key came during loading: read it, an extended key whole; Esc sets
// StopRequested.
void ReadKeyDuringLoading(StreamReader& reader);

// The loading loop's steps taken one byte at a time, every byte through
// DispatchByte (the interpreter proper, no run taken whole, no sequence
// remembered): the end and stop tests, the key test, the dispatch, the
// pacing step where the reader paces (a speed in the Viewer model), the
// line end. A paced run is this loop; the tests and the fuzzer hold the
// loop's fast roads to it.
void RunSteppedLoadingLoop(AnsiTarget& target, StreamReader& reader);

// How many plain bytes follow from p, whose own byte is plain: at least 1,
// at most room; the file's bytes of the block run to end. Sixteen at a time
// where there are sixteen, with no branch on where the run ends inside them.
inline std::size_t PlainRunLength(const uint8_t* p, const uint8_t* end, std::size_t room) {
  std::size_t n = 1;
#if defined(__SSE2__)
  while (n < room && end - (p + n) >= 16) {
    const unsigned mask = simd::SpecialBytesIn16(p + n);
    if (mask != 0) {
      n += std::size_t(std::countr_zero(mask));
      return n < room ? n : room;
    }
    n += 16;
  }
#endif
  while (n < room && p + n < end && IsPlain(p[n])) ++n;
  return n < room ? n : room;
}

// A sequence from the memo (seen) whose final byte is just before after:
// acted on and taken with the caller's take and line end, and true; false
// for a private mode ("=", "?"), which reads on from the source and is the
// caller's, nothing taken. Inline in both loops, whose takes differ. The
// final byte stays a value of its own here, not a parameter: passed in, it
// went to the stack in the loop, in front of the switch on it.
template <class Target, class Take, class LineEnd>
[[gnu::always_inline]] inline bool ActOnRememberedSequence(Target& target, ByteSource& source,
                                                           const SequenceMemo::Entry& seen, const uint8_t* after,
                                                           const Take& take, const LineEnd& lineEnd) {
  // The final byte read from the file, not from the entry: the branches on
  // it need not wait for the memo's load.
  const uint8_t final = after[-1];
  if (HasEffect(final)) {
    // m, C or D: the column stays in 1-80, and no line ends.
    seen.Effect().ApplyTo(target.Cursor);
    take(after);
    return true;
  }
  if (final == '=' || final == '?') return false;
  // The rest read nothing more from the source: it stays where it is.
  take(after);
  const uint8_t last = ExecuteOtherSequence(target, source, final, seen.Params);
  if (last == ControlBytes::LineFeed || target.Cursor.Column == LastColumn + 1) lineEnd();
  return true;
}

// Where the loading loop stands after a pass: the position and the end of
// its block's data, or a null End when loading stops at Position.
struct LoadingPosition {
  const uint8_t* Position;
  const uint8_t* End;
};

// One pass of the loading loop, any pass: the end and stop tests, the key
// test, the dispatch and the line end, from p (not at end) in a block whose
// data ends at end. Out of line: the loop runs its common passes itself and
// leaves only the others, and their registers, to this.
template <class Target>
[[gnu::noinline]] LoadingPosition LoadingPass(Target& target, StreamReader& reader, ByteSource& source,
                                              SequenceMemo& memo, const uint8_t* p, const uint8_t* end) {
  using namespace ControlBytes;
  using Writer = decltype(target.Cells());
  CursorState& cursor = target.Cursor;
  // The source is told where the pass stands before anything else reads
  // from it, and a block's last byte taken reads the next block at once, as
  // NextByte does.
  const auto load = [&] {
    const std::span<const uint8_t> block = source.Ahead(BlockSize);
    p = block.data();
    end = p + block.size();
  };
  const auto take = [&](const uint8_t* to) {
    p = to;
    if (p == end) {
      source.Skip(p);
      load();
    }
  };
  const auto lineEnd = [&] {
    cursor.Column = 1;
    target.NewLine();
  };
  if (IsPlain(*p)) {
    // Esc from an earlier pass: this pass takes its byte and stops.
    if (reader.StopRequested) {
      take(p + 1);
      return {p, nullptr};
    }
    const std::size_t room = std::size_t(LastColumn + 1 - cursor.Column);
    const Writer cells = target.Cells();
    uint8_t column = cursor.Column;
    if constexpr (Writer::KeyboardUntouched) {
      if (KeyWaiting()) [[unlikely]] {
        // A key came: this pass alone, and the next passes test again.
        ReadKeyDuringLoading(reader);
        cells.Put(column++, *p);
        take(p + 1);
      } else {
        const std::size_t count = p + 1 == end || !IsPlain(p[1]) ? 1 : PlainRunLength(p, end, room);
        cells.PutRun(column, p, count, std::size_t(end - p), std::size_t(p - reader.Buffer));
        column = uint8_t(column + count);
        take(p + count);
      }
    } else {
      const uint8_t* const limit = std::size_t(end - p) > room ? p + room : end;
      const uint8_t* q = p;
      for (;;) {
        const uint8_t b = *q++;
        bool stop = false;
        if (KeyWaiting()) [[unlikely]] {
          cursor.Column = column;
          ReadKeyDuringLoading(reader);
          stop = reader.StopRequested;
        }
        cells.Put(column, b);
        ++column;
        // After Esc the pass ends as any other; the next one stops.
        if (q == limit || !IsPlain(*q) || stop) break;
      }
      take(q);
    }
    cursor.Column = column;
    if (column == LastColumn + 1) lineEnd();
    return {p, end};
  }

  const uint8_t b = *p;
  if (b == CtrlZ || reader.StopRequested) {
    take(p + 1);
    return {p, nullptr};
  }
  if (KeyWaiting()) ReadKeyDuringLoading(reader);
  take(p + 1);
  switch (ByteKinds[b]) {
    case ByteKind::Esc: {
      const SequenceMemo::Entry* seen = nullptr;
      const uint8_t* const after = memo.Find(p, end, target.BrightBackgrounds, seen);
      uint8_t last;
      if (after != nullptr) {
        if (ActOnRememberedSequence(target, source, *seen, after, take, lineEnd)) break;
        // A private mode reads on from the source; its final byte is read
        // before the take, which may read the next block over it.
        const uint8_t final = after[-1];
        take(after);
        source.Skip(p);
        last = ExecuteOtherSequence(target, source, final, seen->Params);
      } else {
        source.Skip(p);
        last = DispatchControl(target, source, Esc);
      }
      load();
      if (source.PastEnd()) break;
      if (last == LineFeed || cursor.Column == LastColumn + 1) lineEnd();
      break;
    }
    case ByteKind::LineFeed:
      lineEnd();
      break;
    case ByteKind::Backspace:
      if (cursor.Column != 1) --cursor.Column;
      break;
    default:  // CR does nothing at all
      break;
  }
  return {p, end};
}

// Until the end of the file, a byte 26 taken by the loop, or the pass after
// Esc; the reader's counts are up to date when it returns. Target is the
// target's own type, so that its cell writer (AnsiTarget::Cells) is its own.
//
// A paced run is RunSteppedLoadingLoop. Without pacing every pass is still
// what that loop's steps make it (the end and stop tests, the key test after
// the byte is taken, the dispatch, the line end), but a run of shown bytes
// up to the end of the row is taken in place, the position and the column in
// locals. The key test is the machine's flag, a call only when the machine
// has taken host input since the last test found nothing. A writer whose
// cells never reach the keyboard (KeyboardUntouched) gets the run whole:
// nothing it does can bring a key, so the flag read after the run's first
// byte stands for the tests after all of them. Escape sequences the loop
// has met before come from its memo.
//
// The loop itself runs the passes of art, while the flag says no key can be
// waiting and no Esc has come: runs, remembered sequences, CR, LF and BS.
// Any other pass (a key, the stop, a 26, a sequence the memo does not hold,
// a private mode, an ESC at a block's end, any run of a writer that may
// bring a key) is LoadingPass's, so that the position, the end and the
// block's start stay in registers here.
template <class Target>
void RunLoadingLoop(Target& target, StreamReader& reader) {
  if (reader.Bps != 0 && reader.Model != ModelReader) {
    RunSteppedLoadingLoop(target, reader);
    return;
  }
  using namespace ControlBytes;
  using Writer = decltype(target.Cells());
  ByteSource source(reader);
  CursorState& cursor = target.Cursor;
  SequenceMemo memo;
  // The buffer stays the same for the whole load.
  const uint8_t* const buffer = reader.Buffer;
  const uint8_t* p;
  const uint8_t* end;
  {
    const std::span<const uint8_t> block = source.Ahead(BlockSize);
    p = block.data();
    end = p + block.size();
  }
  // Past a block's last byte the next block is read at once.
  const auto take = [&](const uint8_t* to) {
    p = to;
    if (p == end) [[unlikely]] {
      source.Skip(p);
      const std::span<const uint8_t> block = source.Ahead(BlockSize);
      p = block.data();
      end = p + block.size();
    }
  };
  const auto lineEnd = [&] {
    cursor.Column = 1;
    target.NewLine();
  };
  // Only a key read while loading sets it.
  bool stopRequested = reader.StopRequested;
  while (p != end) {
    const uint8_t b = *p;
    if (pc::KeyboardQuiet && !stopRequested) [[likely]] {
      // A writer that may bring a key tests for one at every cell: LoadingPass.
      if constexpr (Writer::KeyboardUntouched) {
        if (IsPlain(b)) {
          const std::size_t room = std::size_t(LastColumn + 1 - cursor.Column);
          const Writer cells = target.Cells();
          uint8_t column = cursor.Column;
          // A single cell between two sequences is the commonest run of all.
          const std::size_t count = p + 1 == end || !IsPlain(p[1]) ? 1 : PlainRunLength(p, end, room);
          cells.PutRun(column, p, count, std::size_t(end - p), std::size_t(p - buffer));
          column = uint8_t(column + count);
          take(p + count);
          cursor.Column = column;
          if (column == LastColumn + 1) lineEnd();
          continue;
        }
      }
      if (b == Esc) {
        if (p + 1 != end) [[likely]] {
          const SequenceMemo::Entry* seen = nullptr;
          const uint8_t* const after = memo.Find(p + 1, end, target.BrightBackgrounds, seen);
          if (after != nullptr && ActOnRememberedSequence(target, source, *seen, after, take, lineEnd)) continue;
        }
      } else if (b == CarriageReturn) {
        take(p + 1);
        continue;
      } else if (b == LineFeed) {
        take(p + 1);
        lineEnd();
        continue;
      } else if (b == Backspace) {
        take(p + 1);
        if (cursor.Column != 1) --cursor.Column;
        continue;
      }
    }
    const LoadingPosition next = LoadingPass(target, reader, source, memo, p, end);
    p = next.Position;
    if (next.End == nullptr) break;
    end = next.End;
    stopRequested = reader.StopRequested;
  }
  source.Skip(p);
  reader.PacingCounter = 0;
  source.Store();
}
