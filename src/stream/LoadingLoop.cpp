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
    if (!paced) {
      // A run of plain bytes up to the end of the row: each byte is still a
      // pass of its own (the stop, the key test, the cell), only without the
      // dispatch and the pacing, which has nothing to wait for.
      const std::span<const uint8_t> run = source.PlainRun(std::size_t(LastColumn + 1 - cursor.Column));
      if (!run.empty()) {
        const uint8_t* taken = run.data();
        bool stop = false;
        for (const uint8_t b : run) {
          ++taken;
          if (reader.StopRequested) {
            stop = true;
            break;
          }
          if (KeyWaiting()) ReadKeyDuringLoading(reader);
          target.PutCell(cursor.Column, b);
          ++cursor.Column;
        }
        source.Skip(taken);
        reader.PacingCounter = 0;
        if (stop) break;
        if (cursor.Column == LastColumn + 1) {
          cursor.Column = 1;
          target.NewLine();
        }
        continue;
      }
    }
    const int32_t passStart = source.Consumed();
    uint8_t b = source.Next();
    if (b == CtrlZ || reader.StopRequested) break;
    if (KeyWaiting()) ReadKeyDuringLoading(reader);
    b = DispatchByte(target, source, b);
    if (source.PastEnd()) break;
    // The pass's bytes, a whole sequence's included, count toward the next wait.
    reader.PacingCounter = uint16_t(reader.PacingCounter + (source.Consumed() - passStart));
    PaceStep(reader);
    if (b == LineFeed || cursor.Column == LastColumn + 1) {
      cursor.Column = 1;
      target.NewLine();
    }
  }
  source.Store();
}
