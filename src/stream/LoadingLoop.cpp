#include "stream/LoadingLoop.h"

#include <cstddef>

#include "platform/Platform.h"
#include "screen/Keys.h"
#include "stream/ByteSource.h"

namespace {

using ControlBytes::CtrlZ;
using ControlBytes::LineFeed;

// Any key but Esc is swallowed, an extended key whole.
void ReadKeyDuringLoading(StreamReader& reader) {
  if (ReadKeyCode() == KeyCodes::Esc) reader.StopRequested = true;
}

}  // namespace

void RunLoadingLoop(AnsiTarget& target, StreamReader& reader) {
  // Speed and model are fixed for the run.
  const bool paced = reader.Bps != 0 && reader.Model != ModelReader;
  ByteSource source(reader);
  CursorState& cursor = target.Cursor;
  for (;;) {
    if (source.AllConsumed()) break;
    if (!paced && IsPlain(source.Peek())) {
      // A run of plain bytes up to the end of the row, read in place: each
      // byte is still a pass of its own (the stop, the key test, the cell),
      // only without the dispatch and the pacing, which has nothing to wait
      // for.
      const std::span<const uint8_t> ahead = source.Ahead(std::size_t(LastColumn + 1 - cursor.Column));
      const uint8_t* p = ahead.data();
      const uint8_t* const end = p + ahead.size();
      // Esc from an earlier pass: this pass takes its byte and stops.
      bool stop = reader.StopRequested;
      while (!stop) {
        const uint8_t b = *p++;
        if (KeyWaiting()) ReadKeyDuringLoading(reader);
        target.PutCell(cursor.Column, b);
        ++cursor.Column;
        if (p == end || !IsPlain(*p)) break;
        stop = reader.StopRequested;
      }
      if (stop) {
        source.Skip(p + 1);
        break;
      }
      source.Skip(p);
      reader.PacingCounter = 0;
      if (cursor.Column == LastColumn + 1) {
        cursor.Column = 1;
        target.NewLine();
      }
      continue;
    }
    const int32_t passStart = paced ? source.Consumed() : 0;
    uint8_t b = source.Next();
    if (b == CtrlZ || reader.StopRequested) break;
    if (KeyWaiting()) ReadKeyDuringLoading(reader);
    b = DispatchByte(target, source, b);
    if (source.PastEnd()) break;
    if (paced) {
      // The pass's bytes, a whole sequence's included, count toward the next wait.
      reader.PacingCounter = uint16_t(reader.PacingCounter + (source.Consumed() - passStart));
      PaceWait(reader);
    } else {
      reader.PacingCounter = 0;
    }
    if (b == LineFeed || cursor.Column == LastColumn + 1) {
      cursor.Column = 1;
      target.NewLine();
    }
  }
  source.Store();
}
