// The byte dispatch and the ESC [ sequence interpreter. The interpreter
// takes its bytes from a source and meets the picture only through a
// target's six operations; the loading loop (stream/LoadingLoop.h) drives it.
#pragma once

#include <cstdint>

#include "screen/RowList.h"
#include "stream/ByteSource.h"

constexpr uint8_t LastColumn = 80;

struct CursorState {
  uint8_t Column = 1;
  uint8_t Foreground = 7;
  uint8_t Background = 0;
  bool Blink = false;
  ListRow* CurrentRow = nullptr;  // a row of the target's list
  uint8_t SavedColumn = 1;
  ListRow* SavedRow = nullptr;
};

class AnsiTarget {
 public:
  virtual ~AnsiTarget() = default;
  CursorState Cursor;
  bool BrightBackgrounds = false;

  // The six operations; each keeps Cursor.CurrentRow and the target's own
  // position data in step.
  virtual void PutCell(uint8_t column, uint8_t character) = 0;  // column 1-80 only
  virtual bool RowUp() = 0;
  virtual bool RowDown() = 0;
  virtual void RowToTop() = 0;
  // Must leave Cursor.CurrentRow on a row of the new window (its old row may
  // be gone); the interpreter then calls RowToTop and homes the cursor.
  virtual void ClearScreen() = 0;
  virtual void NewLine() = 0;  // the target's line-end rule; the loading loop sets Column := 1 first
};

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white)
// to PC colour numbers.
constexpr uint8_t AnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr uint8_t MaxParameters = 5;
constexpr uint8_t MaxDigits = 255;

// Handles one byte, taking more from the source for an escape sequence.
// Returns the last byte taken: the one given, a sequence's final byte, or
// the byte that followed a lone ESC.
uint8_t DispatchByte(AnsiTarget& target, ByteSource& source, uint8_t b);
// Called after ESC [; returns the sequence's final byte. A sequence cut off
// by the end of the file does nothing (source.PastEnd() is then set).
uint8_t InterpretSequence(AnsiTarget& target, ByteSource& source);
