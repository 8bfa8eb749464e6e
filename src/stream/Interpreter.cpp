#include "stream/Interpreter.h"

namespace {

constexpr uint8_t Esc = 27;
constexpr uint8_t CtrlZ = 26;
constexpr uint8_t Backspace = 8;
constexpr uint8_t LineFeed = 10;
constexpr uint8_t CarriageReturn = 13;
constexpr uint8_t LastColumn = 80;

// The digits of one parameter as they arrive. Their value wraps to 16 bits,
// but a string worth 2^31 or more reads as 0, as a 32-bit conversion that
// fails would give it.
struct DigitString {
  uint16_t Length = 0;
  uint64_t Value = 0;
  bool TooLarge = false;

  void Append(uint8_t digit) {
    if (Length == MaxDigits) return;
    ++Length;
    if (TooLarge) return;
    Value = Value * 10 + (digit - '0');
    if (Value >= (uint64_t(1) << 31)) TooLarge = true;
  }
  uint16_t Take() {
    const uint16_t v = TooLarge ? 0 : uint16_t(Value);
    *this = {};
    return v;
  }
};

struct Parameters {
  uint16_t Value[MaxParameters] = {};
  uint8_t Count = 0;

  // A sixth parameter and any after it are read and dropped.
  void Add(uint16_t v) {
    if (Count < MaxParameters) Value[Count++] = v;
  }
};

void SelectGraphicRendition(AnsiTarget& target, uint16_t p) {
  CursorState& c = target.Cursor;
  switch (p) {
    case 0:
      c.Foreground = 7;
      c.Background = 0;
      c.Blink = false;
      return;
    case 1:
      if (c.Foreground < 8) c.Foreground = uint8_t(c.Foreground + 8);
      return;
    case 5:
      if (target.BrightBackgrounds) {
        if (c.Background < 8) c.Background = uint8_t(c.Background + 8);
      } else {
        c.Blink = true;
      }
      return;
    case 7:
      c.Foreground = 0;
      c.Background = 7;
      c.Blink = false;
      return;
    case 8:
      c.Foreground = 0;
      c.Background = 0;
      c.Blink = false;
      return;
    default:
      break;
  }
  // The bright half sticks: a new colour keeps it.
  if (p >= 30 && p <= 37) {
    c.Foreground = uint8_t(AnsiToPc[p - 30] + (c.Foreground >= 8 ? 8 : 0));
  } else if (p >= 40 && p <= 47) {
    c.Background = uint8_t(AnsiToPc[p - 40] + (c.Background >= 8 ? 8 : 0));
  }
}

void ReadKeyDuringLoading(StreamReader& reader) {
  uint8_t code = ReadKey();
  if (code == 0 || code == 0xE0) code = ReadKey();
  if (code == Esc) reader.StopRequested = true;
}


// Parameter collection from any source of bytes; returns the final byte.
template <class NextFn>
uint8_t CollectParameters(Parameters& params, NextFn next) {
  DigitString digits;
  uint8_t b = next();
  if (b == ';') {
    params.Add(1);
    b = next();
  }
  for (;;) {
    if (b >= '0' && b <= '9') {
      digits.Append(b);
      b = next();
    } else if (b == ';') {
      b = next();
      params.Add(digits.Take());
    } else {
      if (digits.Length != 0) params.Add(digits.Take());
      return b;
    }
  }
}

// Most sequences lie wholly inside the block: they are read straight from the
// buffer and counted once. One that reaches the block's last byte or the end
// of the file is read again byte by byte through NextByte.
uint8_t ReadParameters(StreamReader& reader, Parameters& params) {
  const int32_t leftInFile = reader.FileSize - reader.Consumed;
  const int32_t leftInBlock = int32_t(BlockSize) - reader.BlockPosition - 1;
  const int32_t limit = leftInFile < leftInBlock ? leftInFile : leftInBlock;
  if (limit > 0) {
    const uint8_t* const start = reader.Buffer + reader.BlockPosition;
    const uint8_t* const end = start + limit;
    const uint8_t* p = start;
    bool ranOut = false;
    const uint8_t b = CollectParameters(params, [&p, end, &ranOut]() -> uint8_t {
      if (p == end) {
        ranOut = true;
        return PastEndByte;
      }
      return *p++;
    });
    if (!ranOut) {
      const auto taken = uint16_t(p - start);
      reader.BlockPosition = uint16_t(reader.BlockPosition + taken);
      reader.Consumed += taken;
      reader.PacingCounter = uint16_t(reader.PacingCounter + taken);
      return b;
    }
    params = {};
  }
  return CollectParameters(params, [&reader] { return NextByte(reader); });
}

}  // namespace

uint8_t InterpretSequence(AnsiTarget& target, StreamReader& reader) {
  Parameters params;
  uint8_t b = ReadParameters(reader, params);
  // A sequence cut off by the end of the file does nothing.
  if (reader.PastEnd) return b;

  CursorState& c = target.Cursor;
  const uint8_t count = params.Count;
  const uint16_t p1 = params.Value[0];
  const uint16_t p2 = params.Value[1];
  switch (b) {
    case '=':
    case '?':
      // A private sequence ends at its final byte (40h-7Eh), whichever it
      // is: waiting for an "h" lost the picture after ESC [ ? 25 l.
      while (b < 0x40 || b > 0x7E) b = NextByte(reader);
      break;
    case 'A':
      if (count == 0) {
        target.RowUp();
      } else {
        for (uint16_t i = 0; i < p1 && target.RowUp(); ++i) {
        }
      }
      break;
    case 'B':
      if (count == 0) {
        target.RowDown();
      } else {
        for (uint16_t i = 0; i < p1 && target.RowDown(); ++i) {
        }
      }
      break;
    case 'C':
      if (count == 0) {
        if (c.Column < LastColumn) ++c.Column;
      } else {
        const int column = c.Column + p1;
        c.Column = uint8_t(column > LastColumn ? LastColumn : column);
      }
      break;
    case 'D':
      if (count == 0) {
        if (c.Column > 1) --c.Column;
      } else if (p1 >= c.Column) {
        c.Column = 1;
      } else {
        c.Column = uint8_t(c.Column - p1);
      }
      break;
    case 'H': {
      const int row = count >= 1 ? (p1 & 0xFF) : 1;
      int column = count >= 2 ? (p2 & 0xFF) : 1;
      if (column < 1) column = 1;
      if (column > LastColumn) column = LastColumn;
      c.Column = uint8_t(column);
      target.RowToTop();
      for (int i = 1; i < row && target.RowDown(); ++i) {
      }
      break;
    }
    case 's':
      c.SavedColumn = c.Column;
      c.SavedRow = c.CurrentRow;
      break;
    case 'u':
      // A saved row that has scrolled out of the window is never met: the
      // walk then ends on the bottom row.
      c.Column = c.SavedColumn;
      target.RowToTop();
      while (c.CurrentRow != c.SavedRow && target.RowDown()) {
      }
      break;
    case 'J':
      target.ClearScreen();
      target.RowToTop();
      c.Column = 1;
      c.SavedColumn = 1;
      c.SavedRow = c.CurrentRow;
      break;
    case 'K':
      for (int column = c.Column; column <= LastColumn; ++column) target.PutCell(uint8_t(column), ' ');
      break;
    case 'm':
      if (count == 0) {
        SelectGraphicRendition(target, 0);
      } else {
        for (uint8_t i = 0; i < count; ++i) SelectGraphicRendition(target, params.Value[i]);
      }
      break;
    default:
      break;
  }
  return b;
}

namespace {

// ESC and the other bytes that are not simply shown.
uint8_t DispatchSpecial(AnsiTarget& target, StreamReader& reader, uint8_t b) {
  CursorState& c = target.Cursor;
  switch (b) {
    case Esc: {
      const uint8_t next = NextByte(reader);
      if (reader.PastEnd) return next;  // a lone ESC at the very end
      if (next == '[') return InterpretSequence(target, reader);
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

// Every byte but ESC, BS, LF and CR is shown as a cell.
constexpr bool IsShown(uint8_t b) {
  return b > Esc || ((1u << b) & ((1u << Esc) | (1u << Backspace) | (1u << LineFeed) | (1u << CarriageReturn))) == 0;
}

}  // namespace

uint8_t DispatchByte(AnsiTarget& target, StreamReader& reader, uint8_t b) {
  if (!IsShown(b)) return DispatchSpecial(target, reader, b);
  target.PutCell(target.Cursor.Column, b);
  ++target.Cursor.Column;
  return b;
}

void RunLoadingLoop(AnsiTarget& target, StreamReader& reader) {
  // Speed and model are fixed for the run.
  const bool paced = reader.Bps != 0 && reader.Model != ModelReader;
  CursorState& cursor = target.Cursor;
  for (;;) {
    if (AllConsumed(reader)) return;
    uint8_t b = NextByte(reader);
    if (b == CtrlZ || reader.StopRequested) return;
    if (KeyWaiting()) ReadKeyDuringLoading(reader);
    if (IsShown(b)) {
      target.PutCell(cursor.Column, b);
      ++cursor.Column;
    } else {
      b = DispatchSpecial(target, reader, b);
      if (reader.PastEnd) return;
    }
    if (paced) {
      PaceWait(reader);
    } else {
      reader.PacingCounter = 0;
    }
    if (b == LineFeed || cursor.Column == LastColumn + 1) {
      cursor.Column = 1;
      target.NewLine();
    }
  }
}
