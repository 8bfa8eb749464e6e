// The byte dispatch and the ESC [ sequence interpreter. The interpreter
// takes its bytes from a source and meets the picture only through a
// target's six operations; the loading loop (stream/LoadingLoop.h) drives it.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "screen/RowList.h"
#include "stream/ByteSource.h"

constexpr uint8_t LastColumn = 80;  // of an 80-column picture, most pictures

// The colours open the state, with the saved column, which seldom changes,
// after them: a colour list acts on those four bytes at once (see
// SequenceEffect), and the column, written at every run, stays out of them.
struct CursorState {
  uint8_t Foreground = 7;
  uint8_t Background = 0;
  bool Blink = false;
  uint8_t SavedColumn = 1;
  uint16_t Column = 1;  // 1 to Width + 1: past Width the line ends
  // The picture's width, 1 to 255: where its lines wrap, the column a move
  // stops at. The viewer sets it before loading.
  uint16_t Width = LastColumn;
  ListRow* CurrentRow = nullptr;  // a row of the target's list
  ListRow* SavedRow = nullptr;
};

class AnsiTarget {
 public:
  virtual ~AnsiTarget() = default;
  CursorState Cursor;
  bool BrightBackgrounds = false;

  // The six operations; each keeps Cursor.CurrentRow and the target's own
  // position data in step.
  virtual void PutCell(uint8_t column, uint8_t character) = 0;  // column 1 to Cursor.Width only
  virtual bool RowUp() = 0;
  virtual bool RowDown() = 0;
  virtual void RowToTop() = 0;
  // Must leave Cursor.CurrentRow on a row of the new window (its old row may
  // be gone); the interpreter then calls RowToTop and homes the cursor.
  virtual void ClearScreen() = 0;
  virtual void NewLine() = 0;  // the target's line-end rule; the loading loop sets Column := 1 first

  // The cells of a run of shown bytes on the current row in the current
  // colours, for the loading loop, which makes one writer a run. A target
  // hides this with a writer of its own that puts the cells inline (the loop
  // is a template on the target's type). One whose cells never reach the
  // keyboard (no key can arrive, nor the key state change, between two of
  // them) says KeyboardUntouched and has PutRun(column, characters, count,
  // readable, behind) as well. This one makes a PutCell of each, which may do
  // anything.
  struct CellWriter {
    static constexpr bool KeyboardUntouched = false;
    AnsiTarget& Target;
    void Put(uint8_t column, uint8_t character) const {
      Target.Cursor.Column = column;
      Target.PutCell(column, character);
    }
  };
  CellWriter Cells() { return {*this}; }
};

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white)
// to PC colour numbers.
constexpr uint8_t AnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr uint8_t MaxParameters = 5;
constexpr uint8_t MaxDigits = 255;

struct Parameters {
  uint16_t Value[MaxParameters] = {};
  uint8_t Count = 0;

  // A sixth parameter and any after it are read and dropped.
  void Add(uint16_t v) {
    if (Count < MaxParameters) Value[Count++] = v;
  }
};

// What a colour list (m) or a move along the row (C, D) does to the cursor.
// Every SGR parameter turns each colour field x, 0-15, into x & And | Or
// ("bold" is x | 8, a new colour keeps bit 3), and so does any list of them;
// C and D add ColumnDelta to the column and keep it in 1 to the width (a
// move of 254 or more reaches the edge from anywhere). And and Or hold the masks of the four
// bytes that open the cursor state (Foreground, Background, Blink and the
// saved column, always kept), so that one step applies them all.
enum CursorStateByte { ForegroundByte, BackgroundByte, BlinkByte, SavedColumnByte };

struct SequenceEffect {
  using Field = CursorStateByte;
  // v in the field's byte of a mask.
  static constexpr uint32_t At(Field field, uint8_t v) {
    return uint32_t(v) << (8 * (std::endian::native == std::endian::little ? int(field) : 3 - int(field)));
  }
  static constexpr uint32_t Keep = ~uint32_t(0);
  // Each colour field cleared, the saved column kept.
  static const uint32_t ColoursCleared;

  uint32_t And = Keep, Or = 0;
  int16_t ColumnDelta = 0;

  // This effect, then the other.
  SequenceEffect Then(const SequenceEffect& o) const {
    return {And & o.And, (Or & o.And) | o.Or, int16_t(ColumnDelta + o.ColumnDelta)};
  }
  // The cursor's column is 1 to last, its width, when a sequence starts.
  // The loop of an 80-column picture passes its width as a constant.
  void ApplyTo(CursorState& c) const { ApplyTo(c, c.Width); }
  [[gnu::always_inline]] void ApplyTo(CursorState& c, unsigned last) const {
    auto* const bytes = reinterpret_cast<unsigned char*>(&c);
    uint32_t state;
    std::memcpy(&state, bytes, sizeof state);
    state = (state & And) | Or;
    std::memcpy(bytes, &state, sizeof state);
    const int column = c.Column + ColumnDelta;
    c.Column = uint16_t(column < 1 ? 1 : column > int(last) ? int(last) : column);
  }
};
inline constexpr uint32_t SequenceEffect::ColoursCleared = SequenceEffect::At(SavedColumnByte, 0xFF);
static_assert(offsetof(CursorState, Foreground) == ForegroundByte && offsetof(CursorState, Background) == BackgroundByte &&
              offsetof(CursorState, Blink) == BlinkByte && offsetof(CursorState, SavedColumn) == SavedColumnByte &&
              sizeof(bool) == 1);

// The final bytes whose sequences have an effect (see EffectOf), as a table:
// one load and one branch.
inline constexpr auto EffectFinals = [] {
  std::array<bool, 256> finals{};
  finals['m'] = finals['C'] = finals['D'] = true;
  return finals;
}();
constexpr bool HasEffect(uint8_t final) { return EffectFinals[final]; }

// The effect of a sequence with this final byte and these parameters; false
// for a final byte other than m, C and D.
bool EffectOf(uint8_t final, const Parameters& params, bool brightBackgrounds, SequenceEffect& effect);

// The parameters of a sequence read in place from p (just after the "[") to
// its final byte, which must lie before end; each digit string at most 9
// digits long. Returns the byte after the final byte, or null when the
// sequence does not fit those bounds (it must then be read the exact way).
const uint8_t* ReadShortParameters(const uint8_t* p, const uint8_t* end, Parameters& params, uint8_t& final);

// Reads the parameters and the final byte of a sequence after ESC [ and
// returns the final byte; past the end of the file the source says so.
uint8_t ReadParameters(ByteSource& source, Parameters& params);

// Acts on a sequence whose parameters and final byte have been read; the
// source stands after the final byte. Returns the last byte taken. Target is
// the target's own type, so that its operations are called directly; one
// that can look a window row up has RowTo(row) and RowToSaved(), which do
// what the walks from the top row do, and may have RowsUp(n) and
// RowsDown(n), which do what n steps do (up to the window's edge), and
// RowSaved(), told of each "s" after the cursor state has taken the row.
template <class Target>
uint8_t ExecuteSequence(Target& target, ByteSource& source, uint8_t b, const Parameters& params);

// The same for a final byte other than m, C and D (no effect, see EffectOf).
// Only "=" and "?" read from the source. Inline: the loading loop acts on
// the sequences it has met before without a call. last is the picture's
// width, Cursor.Width, which the loop of an 80-column picture passes as a
// constant.
template <class Target>
[[gnu::always_inline]] inline uint8_t ExecuteOtherSequence(Target& target, ByteSource& source, uint8_t b,
                                                           const Parameters& params, unsigned last) {
  CursorState& c = target.Cursor;
  const uint8_t count = params.Count;
  const uint16_t p1 = params.Value[0];
  const uint16_t p2 = params.Value[1];
  switch (b) {
    case '=':
    case '?':
      // A private sequence ends at its final byte (40h-7Eh), whichever it
      // is: waiting for an "h" lost the picture after ESC [ ? 25 l.
      while (b < 0x40 || b > 0x7E) b = source.Next();
      break;
    case 'A':
      if constexpr (requires { target.RowsUp(p1); }) {
        target.RowsUp(count == 0 ? 1 : p1);
      } else if (count == 0) {
        target.RowUp();
      } else {
        for (uint16_t i = 0; i < p1 && target.RowUp(); ++i) {
        }
      }
      break;
    case 'B':
      if constexpr (requires { target.RowsDown(p1); }) {
        target.RowsDown(count == 0 ? 1 : p1);
      } else if (count == 0) {
        target.RowDown();
      } else {
        for (uint16_t i = 0; i < p1 && target.RowDown(); ++i) {
        }
      }
      break;
    case 'H': {
      const int row = count >= 1 ? (p1 & 0xFF) : 1;
      int column = count >= 2 ? (p2 & 0xFF) : 1;
      if (column < 1) column = 1;
      if (column > int(last)) column = int(last);
      c.Column = uint16_t(column);
      if constexpr (requires { target.RowTo(row); }) {
        target.RowTo(row);
      } else {
        target.RowToTop();
        for (int i = 1; i < row && target.RowDown(); ++i) {
        }
      }
      break;
    }
    case 's':
      c.SavedColumn = uint8_t(c.Column);
      c.SavedRow = c.CurrentRow;
      if constexpr (requires { target.RowSaved(); }) target.RowSaved();
      break;
    case 'u':
      // A saved row that has scrolled out of the window is never met: the
      // walk then ends on the bottom row.
      c.Column = c.SavedColumn;
      if constexpr (requires { target.RowToSaved(); }) {
        target.RowToSaved();
      } else {
        target.RowToTop();
        while (c.CurrentRow != c.SavedRow && target.RowDown()) {
        }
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
      for (unsigned column = c.Column; column <= last; ++column) target.PutCell(uint8_t(column), ' ');
      break;
    default:
      break;
  }
  return b;
}

template <class Target>
uint8_t ExecuteSequence(Target& target, ByteSource& source, uint8_t b, const Parameters& params) {
  SequenceEffect effect;
  if (EffectOf(b, params, target.BrightBackgrounds, effect)) {
    effect.ApplyTo(target.Cursor);
    return b;
  }
  return ExecuteOtherSequence(target, source, b, params, target.Cursor.Width);
}

// Called after ESC [; returns the sequence's final byte. A sequence cut off
// by the end of the file does nothing (source.PastEnd() is then set).
template <class Target>
uint8_t InterpretSequence(Target& target, ByteSource& source) {
  Parameters params;
  const uint8_t b = ReadParameters(source, params);
  if (source.PastEnd()) return b;
  return ExecuteSequence(target, source, b, params);
}

// ESC (and the sequence or byte after it), BS, LF and CR; returns the last
// byte taken.
template <class Target>
uint8_t DispatchControl(Target& target, ByteSource& source, uint8_t b) {
  const unsigned last = target.Cursor.Width;
  using namespace ControlBytes;
  CursorState& c = target.Cursor;
  switch (b) {
    case Esc: {
      const uint8_t next = source.Next();
      if (source.PastEnd()) return next;  // a lone ESC at the very end
      if (next == '[') return InterpretSequence(target, source);
      target.PutCell(uint8_t(c.Column), Esc);
      if (c.Column < last) {
        target.PutCell(uint8_t(c.Column + 1), next);
        c.Column = uint16_t(c.Column + 2);
      } else {
        c.Column = uint16_t(last + 1);  // no room left for the byte after it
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
constexpr bool IsShown(uint8_t b) { return ByteKinds[b] == ByteKind::Shown || ByteKinds[b] == ByteKind::CtrlZ; }

// Handles one byte, taking more from the source for an escape sequence.
// Returns the last byte taken: the one given, a sequence's final byte, or
// the byte that followed a lone ESC.
template <class Target>
uint8_t DispatchByte(Target& target, ByteSource& source, uint8_t b) {
  if (!IsShown(b)) return DispatchControl(target, source, b);
  target.PutCell(uint8_t(target.Cursor.Column), b);
  ++target.Cursor.Column;
  return b;
}
