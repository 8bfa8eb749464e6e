// The text-mode viewer with scroll-back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/Platform.h"
#include "stream/Interpreter.h"
#include "formats/PictureFormat.h"
#include "stream/LoadingLoop.h"
#include "stream/Simd.h"
#include "stream/StreamReader.h"
#include "textview/TextRows.h"

void ViewText(std::string_view fileName, bool pause, uint8_t modeIndex, uint16_t bps, uint8_t model);

// Loads a file into TextViewer.Rows as the viewer's Reader model does, with
// the window at the top and nothing drawn, for a caller that shows the rows
// itself and then calls FreeRows. Returns how many rows from Head the file
// reached: up to the last row it wrote to or moved the cursor to, so neither
// the blank rows that fill the window nor the row a final line end opens;
// 0 for a picture of cells (BIN, XBin, ...) that has none to show. Such a
// picture's font, palette and letters are then in the VGA, as the viewer has them.
// The picture is as wide as TextWidthOf says (screen/FileWidth.h), or
// its format's header, and its rows are TextViewer.Pitch cells.
int LoadTextPicture(std::string_view fileName, uint8_t modeIndex);
// The first row of the picture LoadTextPicture loaded: Head of the list.
const TextRow* PictureRows();
// Its width in columns: the cells of each row that are the picture's.
int PictureColumns();

// Cells of (character, attribute) from column on in a row of 160 bytes or
// more; characters[-behind, readable) may be read.
inline void StoreCells(uint8_t* row, uint8_t column, const uint8_t* characters, std::size_t count,
                       std::size_t readable, std::size_t behind, uint8_t attribute) {
  uint8_t* cells = row + std::size_t(column - 1) * 2;
  if (count == 1) {
    cells[0] = characters[0];
    cells[1] = attribute;
    return;
  }
#if defined(__SSE2__)
  // Sixteen cells are two stores: a longer run is steps of sixteen and its
  // last sixteen cells, some of them written twice. Fewer are the same
  // stores blended with the cells that are there, from the run's first cell
  // where the row has sixteen cells left, else up to its last.
  const simd::Vector attributes = simd::Splat(attribute);
  if (count >= 16) {
    uint8_t* const first = cells;
    const std::size_t last = count - 16;
    for (std::size_t i = 0; i < last; i += 16, cells += 32)
      simd::Store16Cells(cells, characters + i, attributes);
    simd::Store16Cells(first + 2 * last, characters + last, attributes);
    return;
  }
  if (readable >= 16 && column <= LastColumn - 15) {
    simd::Store16CellsBlended(cells, characters, attributes, simd::CellsKeptFrom(count));
    return;
  }
  if (behind >= 16 - count && column + count >= 17) {
    const std::size_t before = 16 - count;
    simd::Store16CellsBlended(cells - 2 * before, characters - before, attributes, simd::CellsKeptBefore(before));
    return;
  }
#else
  (void)readable, (void)behind;
#endif
  for (std::size_t i = 0; i < count; ++i) {
    cells[2 * i] = characters[i];
    cells[2 * i + 1] = attribute;
  }
}

// The escape-sequence interpreter's target while the file is read.
class TextTarget final : public AnsiTarget {
 public:
  // A run's cells: the attribute is worked out once, and each cell is a
  // store into the row and, in the Viewer model, one into video memory.
  struct CellWriter {
    static constexpr bool KeyboardUntouched = true;
    uint8_t* Row;     // column 1 of the current row
    uint8_t* Screen;  // column 1 of its screen row; null in the Reader model
    uint8_t Attribute;
    void Put(uint8_t column, uint8_t character) const { PutRun(column, &character, 1, 1, 0); }
    // count cells from column on, 1 at least and never past the picture's width;
    // characters[-behind, readable) may be read.
    void PutRun(uint8_t column, const uint8_t* characters, std::size_t count, std::size_t readable,
                std::size_t behind) const {
      StoreCells(Row, column, characters, count, readable, behind, Attribute);
      if (Screen != nullptr) StoreCells(Screen, column, characters, count, readable, behind, Attribute);
    }
    // count cells of (character, attribute) pairs from column on, never past column 80.
    void PutPairs(uint8_t column, const uint8_t* pairs, std::size_t count) const {
      std::memcpy(Row + std::size_t(column - 1) * 2, pairs, count * 2);
      if (Screen != nullptr) std::memcpy(Screen + std::size_t(column - 1) * 2, pairs, count * 2);
    }
  };
  inline CellWriter Cells();

  void PutCell(uint8_t column, uint8_t character) override;
  bool RowUp() override;
  bool RowDown() override;
  void RowToTop() override;
  void ClearScreen() override;
  void NewLine() override;
  // The same as RowToTop and then RowDown up to row - 1 times, or until the
  // current row is the saved row: the row looked up, not walked to.
  void RowTo(int row);
  void RowToSaved();
  // Up or down n rows, stopping at the window's edge, as n RowUp or RowDown.
  void RowsUp(int n);
  void RowsDown(int n);
  // "s" took the current row: its place is remembered for RowToSaved.
  void RowSaved();
};

// A picture's short letters give the screen more rows: as many as the text
// window holds of 80 columns.
constexpr int MaxScreenRows = 32768 / RowBytes;

// The viewer's state for one call.
struct TextViewerRecord {
  TextRowList Rows;
  TextTarget Target;  // the cursor state; Target.Cursor.CurrentRow is a TextRow
  StreamReader Reader;
  int ScreenRows = 25;  // 25 or 50; for a picture with its own font, 400 lines of its letters
  int ScreenRow = 1;    // of the current row, from WindowTop
  uint8_t PauseCounter = 24;
  uint16_t SavedTextMode = TextMode80x50;
  bool Pause = false;
  uint8_t Model = ModelViewer;
  uint8_t* Video = nullptr;  // text video memory
  // The picture's width (Target.Cursor.Width), and the cells of a row, in
  // the list and in video memory: 80, or for a wider picture its width made
  // even, which the CRTC's offset register counts in pairs of cells.
  int Columns = 80;
  int Pitch = 80;
  int PitchBytes = RowBytes;
  // How far the screen is panned to the right, in pixels.
  int PanX = 0;
  uint8_t LastKey = 0;
  // Rows appended since the last clear, and the furthest row from Head that
  // the file reached (written to, or moved to by a cursor command).
  int Appended = 0;
  int Reached = 1;
  // The window's rows while loading: screen row k is
  // WindowRows[(Appended + k) % ScreenRows], and Ring is Appended % ScreenRows.
  std::array<TextRow*, MaxScreenRows> WindowRows{};
  int Ring = 0;
  // Appended + ScreenRow of the row "s" saved last: it is on screen row
  // SavedAt - Appended while it has not scrolled away. Only a hint, checked
  // against Target.Cursor.SavedRow.
  int SavedAt = 1;
  // What kind of picture the file is, and how many cells a picture of cells showed.
  PictureFormat Format;
  uint64_t CellsShown = 0;
};

extern TextViewerRecord TextViewer;

// Inline: the line end runs it once a row.
inline void AppendRow() { TextViewer.Target.Cursor.CurrentRow = TextViewer.Rows.Append(); }

// Made for a cell that will be written: the row counts as reached. Here, so
// that the loading loop makes one without a call for every run.
inline TextTarget::CellWriter TextTarget::Cells() {
  TextViewerRecord& v = TextViewer;
  if (v.Appended + v.ScreenRow > v.Reached) v.Reached = v.Appended + v.ScreenRow;
  return {static_cast<TextRow*>(Cursor.CurrentRow)->Data(),
          v.Model == ModelViewer ? v.Video + (v.ScreenRow - 1) * v.PitchBytes : nullptr,
          uint8_t(Cursor.Foreground + 16 * Cursor.Background + (Cursor.Blink ? 128 : 0))};
}
