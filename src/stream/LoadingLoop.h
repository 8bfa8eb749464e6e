// The loading loop that both viewers run after opening the file: it owns
// the reader, the pacing and the Esc key, and hands the bytes to the
// interpreter.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Platform.h"
#include "stream/ByteSource.h"
#include "stream/Interpreter.h"
#include "stream/SequenceMemo.h"
#include "stream/StreamReader.h"

// A key came during loading: read it, an extended key whole; Esc sets
// StopRequested.
void ReadKeyDuringLoading(StreamReader& reader);

// The loop of a paced Viewer-model run: one pass a byte through the
// dispatch, a pacing step after each.
void RunPacedLoadingLoop(AnsiTarget& target, StreamReader& reader);

#if defined(__SSE2__)
// How many of the sixteen bytes from p are plain before the first that is
// not: 0 to 16.
inline unsigned PlainBytesOf16(const uint8_t* p) {
  using namespace ControlBytes;
  const __m128i esc = _mm_set1_epi8(char(Esc)), ctrlZ = _mm_set1_epi8(char(CtrlZ));
  const __m128i cr = _mm_set1_epi8(char(CarriageReturn)), lf = _mm_set1_epi8(char(LineFeed));
  const __m128i bs = _mm_set1_epi8(char(Backspace));
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i special =
      _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, esc), _mm_cmpeq_epi8(v, ctrlZ)),
                                _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))),
                   _mm_cmpeq_epi8(v, bs));
  return unsigned(std::countr_zero(unsigned(_mm_movemask_epi8(special)) | 0x10000u));
}
#else
inline unsigned PlainBytesOf16(const uint8_t* p) {
  unsigned n = 0;
  while (n < 16 && IsPlain(p[n])) ++n;
  return n;
}
#endif

// How many plain bytes follow from p, whose own byte is plain: at least 1,
// at most room; the file's bytes of the block run to end. Sixteen at a time
// where there are sixteen, with no branch on where the run ends inside them.
inline std::size_t PlainRunLength(const uint8_t* p, const uint8_t* end, std::size_t room) {
  std::size_t n = 1;
  while (n < room && end - (p + n) >= 16) {
    const unsigned plain = PlainBytesOf16(p + n);
    n += plain;
    if (plain != 16) return n < room ? n : room;
  }
  while (n < room && p + n < end && IsPlain(p[n])) ++n;
  return n < room ? n : room;
}

// Until the end of the file, a byte 26 taken by the loop, or the pass after
// Esc; the reader's counts are up to date when it returns. Target is the
// target's own type, so that its cell writer (AnsiTarget::Cells) is its own.
//
// Without pacing every pass is still what the loop's steps make it (the end
// and stop tests, the key test after the byte is taken, the dispatch, the
// line end), but a run of shown bytes up to the end of the row is taken in
// place, the position and the column in locals. The key test is the
// machine's flag, a call only when the machine has taken host input since
// the last test found nothing. A writer whose cells never reach the keyboard
// (KeyboardUntouched) gets the run whole: nothing it does can bring a key,
// so the flag read after the run's first byte stands for the tests after
// all of them. Escape sequences the loop has met before come from its memo.
// A target with PutShortRun takes the commonest passes of art, a remembered
// colour change or move along the row and the run of shown bytes after it,
// as one step with no branch on the run's length, while the key flag says
// that no test can find a key.
template <class Target>
void RunLoadingLoop(Target& target, StreamReader& reader) {
  if (reader.Bps != 0 && reader.Model != ModelReader) {
    RunPacedLoadingLoop(target, reader);
    return;
  }
  using namespace ControlBytes;
  using Writer = decltype(target.Cells());
  ByteSource source(reader);
  CursorState& cursor = target.Cursor;
  SequenceMemo memo;
  // The source's position and the end of its block's data; the source is
  // told where the loop stands before anything else reads from it, and a
  // block's last byte taken reads the next block at once, as NextByte does.
  const uint8_t* p;
  const uint8_t* end;
  // A step of a sequence and a run reads from fifteen bytes before p to
  // thirty-two after it: it starts at p when p - stepsFrom < stepsSpan.
  std::uintptr_t stepsFrom;
  std::size_t stepsSpan;
  const auto load = [&] {
    const std::span<const uint8_t> block = source.Ahead(BlockSize);
    p = block.data();
    end = p + block.size();
    stepsFrom = std::uintptr_t(p) + 16;
    stepsSpan = block.size() >= 48 ? block.size() - 47 : 0;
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
  // Only a key read while loading sets it.
  bool stopRequested = reader.StopRequested;
  load();
  while (p != end) {
    if constexpr (requires(const uint8_t* run) { target.PutShortRun(uint8_t(1), run, 0u); }) {
      // Each step: the ESC's pass and the sequence from the memo, then the
      // pass of the run after it, if any (the sequence may have ended the
      // line: the run then starts the next). Every key test of those passes
      // would find the flag set, and nothing they do can clear it. The run
      // is read in sixteen bytes from its start and stored from up to
      // fifteen before it.
      if (*p == Esc && !stopRequested && KeyboardKnownEmpty()) {
        while (std::uintptr_t(p) - stepsFrom < stepsSpan) {
          const SequenceMemo::Entry* seen = nullptr;
          const uint8_t* const after = memo.Find(p + 1, end, target.BrightBackgrounds, seen);
          if (after == nullptr) break;
          if (seen->HasEffect) {
            seen->Effect.ApplyTo(cursor);
            p = after;
          } else {
            // As the pass below has it; only a private mode reads on.
            if (seen->Final == '=' || seen->Final == '?') break;
            p = after;
            const uint8_t last = ExecuteOtherSequence(target, source, seen->Final, seen->Params);
            if (last == LineFeed || cursor.Column == LastColumn + 1) lineEnd();
            if (!KeyboardKnownEmpty()) break;
          }
          const uint8_t column = cursor.Column;
          const unsigned room = unsigned(LastColumn + 1 - column);
          unsigned count = PlainBytesOf16(p);
          if (count > room) count = room;
          if (count == 16 && room > 16) [[unlikely]] {
            count = unsigned(PlainRunLength(p, end, room));
            target.Cells().PutRun(column, p, count, std::size_t(end - p));
          } else {
            target.PutShortRun(column, p, count);
          }
          cursor.Column = uint8_t(column + count);
          take(p + count);
          if (cursor.Column == LastColumn + 1) {
            lineEnd();
            if (!KeyboardKnownEmpty()) break;
          }
          if (*p != Esc) break;
        }
      }
      if (p == end) break;
    }
    if (IsPlain(*p)) {
      // Esc from an earlier pass: this pass takes its byte and stops.
      if (stopRequested) {
        take(p + 1);
        break;
      }
      const std::size_t room = std::size_t(LastColumn + 1 - cursor.Column);
      const Writer cells = target.Cells();
      uint8_t column = cursor.Column;
      if constexpr (Writer::KeyboardUntouched) {
        if (KeyWaiting()) [[unlikely]] {
          // A key came: this pass alone, and the next passes test again.
          ReadKeyDuringLoading(reader);
          stopRequested = reader.StopRequested;
          cells.Put(column++, *p);
          take(p + 1);
        } else {
          // A single cell between two sequences is the commonest run of all.
          const std::size_t count = p + 1 == end || !IsPlain(p[1]) ? 1 : PlainRunLength(p, end, room);
          cells.PutRun(column, p, count, std::size_t(end - p));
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
            stop = stopRequested = reader.StopRequested;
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
      continue;
    }

    const uint8_t b = *p;
    if (b == CtrlZ || stopRequested) {
      take(p + 1);
      break;
    }
    if (KeyWaiting()) {
      ReadKeyDuringLoading(reader);
      stopRequested = reader.StopRequested;
    }
    take(p + 1);
    switch (ByteKinds[b]) {
      case ByteKind::Esc: {
        const SequenceMemo::Entry* seen = nullptr;
        const uint8_t* const after = memo.Find(p, end, target.BrightBackgrounds, seen);
        if (after != nullptr && seen->HasEffect) {
          // m, C or D: the column stays in 1-80, and no line ends.
          seen->Effect.ApplyTo(cursor);
          take(after);
          continue;
        }
        uint8_t last;
        if (after != nullptr && seen->Final != '=' && seen->Final != '?') {
          // The rest read nothing more from the source: it stays where it is.
          take(after);
          last = ExecuteOtherSequence(target, source, seen->Final, seen->Params);
          if (last == LineFeed || cursor.Column == LastColumn + 1) lineEnd();
          continue;
        }
        if (after != nullptr) {
          take(after);
          source.Skip(p);
          last = ExecuteOtherSequence(target, source, seen->Final, seen->Params);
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
  }
  source.Skip(p);
  reader.PacingCounter = 0;
  source.Store();
}
