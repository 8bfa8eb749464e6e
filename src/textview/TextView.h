// The text-mode viewer with scroll-back.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Platform.h"
#include "stream/LoadingLoop.h"
#include "stream/StreamReader.h"
#include "textview/TextRows.h"

void ViewText(std::string_view fileName, bool pause, uint8_t modeIndex, uint16_t bps, uint8_t model);

// Loads a file into TextViewer.Rows as the viewer's Reader model does, with
// the window at the top and nothing drawn, for a caller that shows the rows
// itself and then calls FreeRows. Returns how many rows from Head the file
// reached: up to the last row it wrote to or moved the cursor to, so neither
// the blank rows that fill the window nor the row a final line end opens.
int LoadTextPicture(std::string_view fileName, uint8_t modeIndex);

// The escape-sequence interpreter's target while the file is read.
class TextTarget final : public AnsiTarget {
 public:
  void PutCell(uint8_t column, uint8_t character) override;
  bool RowUp() override;
  bool RowDown() override;
  void RowToTop() override;
  void ClearScreen() override;
  void NewLine() override;
};

// The viewer's state for one call.
struct TextViewerRecord {
  TextRowList Rows;
  TextTarget Target;  // the cursor state; Target.Cursor.CurrentRow is a TextRow
  StreamReader Reader;
  int ScreenRows = 25;  // 25 or 50
  int ScreenRow = 1;    // of the current row, from WindowTop
  uint8_t PauseCounter = 24;
  uint16_t SavedTextMode = TextMode80x50;
  bool Pause = false;
  uint8_t Model = ModelViewer;
  uint8_t* Video = nullptr;  // text video memory
  uint8_t LastKey = 0;
  // Rows appended since the last clear, and the furthest row from Head that
  // the file reached (written to, or moved to by a cursor command).
  int Appended = 0;
  int Reached = 1;
};

extern TextViewerRecord TextViewer;
