// A small target for the escape-sequence interpreter: rows of up to 255
// columns (Cursor.Width of them used, 80 unless a test sets it) kept in full, a window of 50 of them (the text viewer's or the graphics viewer's
// rules at the edges), and checks of what the interpreter may ask of it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "stream/Interpreter.h"

namespace testing_support {

struct GridCell {
  uint8_t Character = ' ';
  uint8_t Foreground = 0;
  uint8_t Background = 0;
  bool Blink = false;
  bool operator==(const GridCell&) const = default;
};

struct GridRow : ListRow {
  std::array<GridCell, 255> Cells{};
};

class GridTarget : public AnsiTarget {
 public:
  // graphicsRules: ClearScreen resets the colours to 7 on 0, as the
  // graphics viewer's does; the text viewer's keeps them.
  explicit GridTarget(int windowRows = 50, bool graphicsRules = false)
      : WindowRows(windowRows), GraphicsRules(graphicsRules) {
    MakeRows();
    Cursor.CurrentRow = &Rows[0];
    Cursor.SavedRow = &Rows[0];
  }

  const int WindowRows;
  const bool GraphicsRules;
  std::deque<GridRow> Rows;  // every row of the picture; the window is at the end
  std::size_t WindowTop = 0;
  std::size_t Current = 0;  // index of CurrentRow in Rows
  // The furthest row from the first, 1 up, that a cell was written to or a
  // move down came to since the last clear: the text viewer's Reached.
  std::size_t Reached = 1;

  int PutCells = 0, NewLines = 0, Clears = 0;
  std::string Fault;  // the first broken rule, empty when none
  std::function<void(uint8_t column, uint8_t character)> OnPutCell;

  void PutCell(uint8_t column, uint8_t character) override {
    Check();
    ++PutCells;
    if (column < 1 || column > Cursor.Width) {
      Note("PutCell column " + std::to_string(column));
      return;
    }
    Rows[Current].Cells[column - 1] = {character, Cursor.Foreground, Cursor.Background, Cursor.Blink};
    Reach();
    if (OnPutCell) OnPutCell(column, character);
  }
  bool RowUp() override {
    Check();
    if (Current == WindowTop) return false;
    MoveTo(Current - 1);
    return true;
  }
  bool RowDown() override {
    Check();
    if (Current == WindowBottom()) return false;
    MoveTo(Current + 1);
    Reach();
    return true;
  }
  void RowToTop() override {
    Check();
    MoveTo(WindowTop);
  }
  void ClearScreen() override {
    Check();
    ++Clears;
    if (GraphicsRules) {
      Cursor.Foreground = 7;
      Cursor.Background = 0;
    }
    Rows.clear();
    MakeRows();
    WindowTop = 0;
    Reached = 1;
    MoveTo(0);
  }
  void NewLine() override {
    Check();
    ++NewLines;
    if (Cursor.Column != 1) Note("NewLine with Column " + std::to_string(Cursor.Column));
    if (Current == WindowBottom()) {
      Rows.emplace_back();
      ++WindowTop;
    }
    MoveTo(Current + 1);
  }

  std::size_t WindowBottom() const { return WindowTop + std::size_t(WindowRows) - 1; }
  // Screen rows from 1.
  const GridCell& At(int row, int column) const { return Rows[WindowTop + std::size_t(row) - 1].Cells[std::size_t(column) - 1]; }
  int CurrentScreenRow() const { return int(Current - WindowTop) + 1; }
  // The saved row's screen row, 0 when it has left the window.
  int SavedScreenRow() const {
    for (std::size_t i = WindowTop; i <= WindowBottom(); ++i)
      if (Cursor.SavedRow == &Rows[i]) return int(i - WindowTop) + 1;
    return 0;
  }
  // The characters of a screen row, trailing blanks cut.
  std::string Text(int row) const {
    std::string s;
    for (const GridCell& cell : Rows[WindowTop + std::size_t(row) - 1].Cells) s += char(cell.Character);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }

  // The interpreter's side of the bargain: CurrentRow is the row the target
  // moved to, and it lies in the window.
  void Check() {
    if (Cursor.CurrentRow != &Rows[Current]) Note("CurrentRow is not the target's row");
    if (Current < WindowTop || Current > WindowBottom()) Note("CurrentRow outside the window");
    if (Cursor.Column < 1 || Cursor.Column > Cursor.Width + 1) Note("Column " + std::to_string(Cursor.Column));
  }

 private:
  void MakeRows() { Rows.resize(std::size_t(WindowRows)); }
  void Reach() {
    if (Current + 1 > Reached) Reached = Current + 1;
  }
  void MoveTo(std::size_t index) {
    Current = index;
    Cursor.CurrentRow = &Rows[index];
  }
  void Note(const std::string& what) {
    if (Fault.empty()) Fault = what;
  }
};

}  // namespace testing_support
