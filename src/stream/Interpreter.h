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

// Called after ESC [; returns the sequence's final byte. A sequence cut off
// by the end of the file does nothing (source.PastEnd() is then set).
uint8_t InterpretSequence(AnsiTarget& target, ByteSource& source);

// ESC (and the sequence or byte after it), BS, LF and CR; returns the last
// byte taken. In the header, so that the loading loop's pass holds it whole.
inline uint8_t DispatchControl(AnsiTarget& target, ByteSource& source, uint8_t b) {
  using namespace ControlBytes;
  CursorState& c = target.Cursor;
  switch (b) {
    case Esc: {
      const uint8_t next = source.Next();
      if (source.PastEnd()) return next;  // a lone ESC at the very end
      if (next == '[') return InterpretSequence(target, source);
      target.PutCell(c.Column, Esc);
      if (c.Column < LastColumn) {
        target.PutCell(uint8_t(c.Column + 1), next);
        c.Column = uint8_t(c.Column + 2);
      } else {
        c.Column = LastColumn + 1;  // no room left for the byte after it
      }
      return next;
    }
    case Backspace:
      if (c.Column != 1) --c.Column;
      return b;
    default:  // LF's line end comes from the loop; CR does nothing at all
      return b;
  }
}

// Every byte but ESC, BS, LF and CR is shown as a cell; 26 too, when the
// dispatch is handed one (the loop stops at a 26 it takes itself).
constexpr bool IsShown(uint8_t b) {
  using namespace ControlBytes;
  return b > Esc || ((1u << b) & ((1u << Esc) | (1u << Backspace) | (1u << LineFeed) | (1u << CarriageReturn))) == 0;
}

// Handles one byte, taking more from the source for an escape sequence.
// Returns the last byte taken: the one given, a sequence's final byte, or
// the byte that followed a lone ESC.
inline uint8_t DispatchByte(AnsiTarget& target, ByteSource& source, uint8_t b) {
  if (!IsShown(b)) return DispatchControl(target, source, b);
  target.PutCell(target.Cursor.Column, b);
  ++target.Cursor.Column;
  return b;
}
