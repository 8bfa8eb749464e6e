// The text-mode viewer with scroll-back.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

constexpr int RowBytes = 160;  // 80 cells of (character, attribute)

// One line of the picture, laid out as a row of colour text video memory so
// that it reaches the screen in one copy.
struct TextRow {
  uint8_t Cells[RowBytes];
  TextRow* Next;
  TextRow* Prev;
};

// 80 spaces with attribute 0: black and empty.
extern const std::array<uint8_t, RowBytes> BlankRow;

// The picture; WindowTop to WindowBottom is on the screen.
struct TextRowList {
  TextRow* Head = nullptr;
  TextRow* WindowTop = nullptr;
  TextRow* WindowBottom = nullptr;
};
extern TextRowList TextRows;

void CreateRows(int count);
void FreeRows();
// The window slides down one row onto a new blank last row, which becomes
// the current row of the viewer.
void AppendRow();
// Copies window row k (from 1) to screen row k.
void DrawRow(int k);

void ViewText(std::string_view fileName, bool pause, uint8_t modeIndex, uint16_t bps, uint8_t model);

// Loads a file into TextRows as the viewer's Reader model does, with the
// window at the top and nothing drawn, for a caller that shows the rows
// itself and then calls FreeRows. Returns how many rows from Head the file
// reached: up to the last row it wrote to or moved the cursor to, so neither
// the blank rows that fill the window nor the row a final line end opens.
int LoadTextPicture(std::string_view fileName, uint8_t modeIndex);
