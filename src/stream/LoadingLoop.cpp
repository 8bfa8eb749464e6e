#include "stream/LoadingLoop.h"

#include "screen/Keys.h"

using ControlBytes::CtrlZ;
using ControlBytes::LineFeed;

// Any key but Esc is swallowed, an extended key whole.
void ReadKeyDuringLoading(StreamReader& reader) {
  if (ReadKeyCode() == KeyCodes::Esc) reader.StopRequested = true;
}

void RunSteppedLoadingLoop(AnsiTarget& target, StreamReader& reader) {
  // The Reader model never waits, nor does a run without a speed.
  const bool paced = reader.Bps != 0 && reader.Model != ModelReader;
  ByteSource source(reader);
  CursorState& cursor = target.Cursor;
  while (!source.AllConsumed()) {
    const int32_t passStart = source.Consumed();
    uint8_t b = source.Next();
    if (b == CtrlZ || reader.StopRequested) break;
    if (KeyWaiting()) ReadKeyDuringLoading(reader);
    b = DispatchByte(target, source, b);
    if (source.PastEnd()) break;
    if (paced) {
      // The pass's bytes, a whole sequence's included, count toward the next wait.
      reader.PacingCounter = uint16_t(reader.PacingCounter + (source.Consumed() - passStart));
      PaceWait(reader);
    }
    if (b == LineFeed || cursor.Column == LastColumn + 1) {
      cursor.Column = 1;
      target.NewLine();
    }
  }
  if (!paced) reader.PacingCounter = 0;
  source.Store();
}
