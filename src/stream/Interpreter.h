// The loading loop, the byte dispatch and the ESC [ sequence interpreter.
// The interpreter meets the picture only through a target's six operations.
#pragma once

#include <cstdint>

#include "stream/StreamReader.h"

struct CursorState {
  uint8_t Column = 1;
  uint8_t Foreground = 7;
  uint8_t Background = 0;
  bool Blink = false;
  const void* CurrentRow = nullptr;  // a row of the target's list
  uint8_t SavedColumn = 1;
  const void* SavedRow = nullptr;
};

class AnsiTarget {
 public:
  virtual ~AnsiTarget() = default;
  CursorState Cursor;
  bool BrightBackgrounds = false;

  // The six operations; each keeps Cursor.CurrentRow and the target's own
  // position data in step.
  virtual void PutCell(uint8_t column, uint8_t character) = 0;
  virtual bool RowUp() = 0;
  virtual bool RowDown() = 0;
  virtual void RowToTop() = 0;
  virtual void ClearScreen() = 0;
  virtual void NewLine() = 0;  // the target's line-end rule; the interpreter sets Column := 1 first
};

void RunLoadingLoop(AnsiTarget& target, StreamReader& reader);
void DispatchByte(AnsiTarget& target, StreamReader& reader, uint8_t b);
void InterpretSequence(AnsiTarget& target, StreamReader& reader);
