#include "textview/TextView.h"

#include <array>
#include <cstring>

#include "platform/Platform.h"
#include "platform/ShortText.h"
#include "shell/Palette.h"
#include "shell/Shell.h"
#include "stream/Interpreter.h"
#include "stream/StreamReader.h"

namespace {

constexpr uint8_t KeyEnter = 13;
constexpr uint8_t KeyEsc = 27;
constexpr uint8_t KeyHome = 71;
constexpr uint8_t KeyUp = 72;
constexpr uint8_t KeyPgUp = 73;
constexpr uint8_t KeyEnd = 79;
constexpr uint8_t KeyDown = 80;
constexpr uint8_t KeyPgDn = 81;

constexpr uint8_t TextModeIndex25 = 8;
constexpr int PauseSignOffset = 74;  // column 38 of a row
constexpr uint8_t PauseColours[6] = {15, 7, 8, 0, 8, 7};


constexpr std::array<uint8_t, RowBytes> MakeBlankRow() {
  std::array<uint8_t, RowBytes> row{};
  for (int i = 0; i < RowBytes; i += 2) row[i] = ' ';
  return row;
}

}  // namespace

const std::array<uint8_t, RowBytes> BlankRow = MakeBlankRow();
TextRowList TextRows;

namespace {

// The viewer's state for one call.
int Rows = 25;
int ScreenRow = 1;
uint8_t PauseCounter = 24;
uint16_t SavedTextMode = TextMode80x50;
bool PauseOn = false;
uint8_t ViewModel = ModelViewer;
uint8_t* Video = nullptr;
StreamReader Reader;
uint8_t LastKey = 0;
// Rows appended since the last clear, and the furthest row from Head that
// the file reached (written to, or moved to by a cursor command).
int Appended = 0;
int Reached = 1;

void Reach() {
  if (Appended + ScreenRow > Reached) Reached = Appended + ScreenRow;
}

TextRow* NewBlankRow() {
  TextRow* row = HeapNew<TextRow>();
  std::memcpy(row->Cells, BlankRow.data(), RowBytes);
  row->Next = nullptr;
  row->Prev = nullptr;
  return row;
}

void ClearWholeScreen(uint8_t attribute) {
  Registers r;
  r.AX = 0x0700;
  r.SetBH(attribute);
  r.CX = 0;
  r.SetDH(uint8_t(Rows - 1));
  r.SetDL(79);
  Int10(r);
}

uint8_t ReadKeyCode() {
  uint8_t code = ReadKey();
  if (code == 0 || code == 0xE0) code = ReadKey();
  return code;
}

// The sign blinks in the five middle cells of the last row until a key
// comes; whatever the key, loading then goes on.
void PauseAndWait() {
  uint8_t* const sign = Video + (Rows - 1) * RowBytes + PauseSignOffset;
  uint8_t saved[10];
  std::memcpy(saved, sign, sizeof saved);
  int step = 1;
  uint8_t colour = 15;
  while (!KeyWaiting()) {
    if (colour != 0) {
      for (int i = 0; i < 5; ++i) {
        sign[2 * i] = uint8_t("PAUSE"[i]);
        sign[2 * i + 1] = colour;
      }
    } else {
      std::memcpy(sign, saved, sizeof saved);
    }
    if (++step == 7) step = 1;
    colour = PauseColours[step - 1];
    WaitTick();
    WaitTick();
  }
  LastKey = ReadKeyCode();
  std::memcpy(sign, saved, sizeof saved);
}

void ScrollScreenUp() {
  std::memmove(Video, Video + RowBytes, std::size_t(Rows - 1) * RowBytes);
  std::memset(Video + (Rows - 1) * RowBytes, 0, RowBytes);
}

void Redraw() {
  for (int k = 1; k <= Rows; ++k) DrawRow(k);
}

class TextTarget : public AnsiTarget {
 public:
  TextRow* Current() const { return static_cast<TextRow*>(const_cast<void*>(Cursor.CurrentRow)); }

  void PutCell(uint8_t column, uint8_t character) override {
    const uint8_t attribute = uint8_t(Cursor.Foreground + 16 * Cursor.Background + (Cursor.Blink ? 128 : 0));
    uint8_t* cell = Current()->Cells + (column - 1) * 2;
    cell[0] = character;
    cell[1] = attribute;
    Reach();
    if (ViewModel == ModelViewer) {
      uint8_t* screen = Video + ((ScreenRow - 1) * 80 + (column - 1)) * 2;
      screen[0] = character;
      screen[1] = attribute;
    }
  }
  bool RowUp() override {
    if (Current() == TextRows.WindowTop) return false;
    Cursor.CurrentRow = Current()->Prev;
    --ScreenRow;
    return true;
  }
  bool RowDown() override {
    if (Current() == TextRows.WindowBottom) return false;
    Cursor.CurrentRow = Current()->Next;
    ++ScreenRow;
    Reach();
    return true;
  }
  void RowToTop() override {
    Cursor.CurrentRow = TextRows.WindowTop;
    ScreenRow = 1;
  }
  void ClearScreen() override {
    FreeRows();
    CreateRows(Rows);
    Cursor.CurrentRow = TextRows.WindowTop;
    ScreenRow = 1;
    PauseCounter = uint8_t(Rows - 1);
    Appended = 0;
    Reached = 1;
    ClearWholeScreen(uint8_t(Cursor.Foreground + 16 * Cursor.Background));
  }
  void NewLine() override {
    if (Current() == TextRows.WindowBottom) {
      AppendRow();
      ++Appended;
    } else {
      Cursor.CurrentRow = Current()->Next;
    }
    if (ScreenRow < Rows) {
      ++ScreenRow;
      return;
    }
    // The cursor was on the last screen row. The pause comes before the
    // scroll, so the sign stands on the full screen.
    if (++PauseCounter == Rows) {
      PauseCounter = 1;
      if (PauseOn && ViewModel == ModelViewer) PauseAndWait();
    }
    if (ViewModel == ModelViewer) ScrollScreenUp();
  }
};

TextTarget Viewer;

void MoveWindowDown() {
  TextRows.WindowTop = TextRows.WindowTop->Next;
  TextRows.WindowBottom = TextRows.WindowBottom->Next;
}

void MoveWindowUp() {
  TextRows.WindowTop = TextRows.WindowTop->Prev;
  TextRows.WindowBottom = TextRows.WindowBottom->Prev;
}

// The window keeps its height at either end of the picture; Head is the
// first row, and the list is never shorter than the window.
void WindowToStart() {
  TextRows.WindowTop = TextRows.Head;
  TextRows.WindowBottom = TextRows.Head;
  for (int i = 1; i < Rows; ++i) TextRows.WindowBottom = TextRows.WindowBottom->Next;
}

void WindowToEnd() {
  while (TextRows.WindowBottom->Next != nullptr) TextRows.WindowBottom = TextRows.WindowBottom->Next;
  TextRows.WindowTop = TextRows.WindowBottom;
  for (int i = 1; i < Rows; ++i) TextRows.WindowTop = TextRows.WindowTop->Prev;
}

void ScrollBack() {
  for (;;) {
    while (!KeyWaiting()) Idle();
    LastKey = ReadKeyCode();
    switch (LastKey) {
      case KeyDown:
        if (TextRows.WindowBottom->Next != nullptr) {
          std::memmove(Video, Video + RowBytes, std::size_t(Rows - 1) * RowBytes);
          MoveWindowDown();
          std::memcpy(Video + (Rows - 1) * RowBytes, TextRows.WindowBottom->Cells, RowBytes);
        }
        break;
      case KeyUp:
        if (TextRows.WindowTop->Prev != nullptr) {
          std::memmove(Video + RowBytes, Video, std::size_t(Rows - 1) * RowBytes);
          MoveWindowUp();
          std::memcpy(Video, TextRows.WindowTop->Cells, RowBytes);
        }
        break;
      case KeyPgDn:
        for (int i = 0; i < Rows && TextRows.WindowBottom->Next != nullptr; ++i) MoveWindowDown();
        Redraw();
        break;
      case KeyPgUp:
        for (int i = 0; i < Rows && TextRows.WindowTop->Prev != nullptr; ++i) MoveWindowUp();
        Redraw();
        break;
      case KeyEnd:
        WindowToEnd();
        Redraw();
        break;
      case KeyHome:
        WindowToStart();
        Redraw();
        break;
      case KeyEsc:
      case KeyEnter:
        return;
      default:
        break;
    }
  }
}

// From the blank window to the end of loading.
void Load(std::string_view name, uint16_t bps, uint8_t model) {
  CreateRows(Rows);
  Appended = 0;
  Reached = 1;
  Viewer.Cursor.CurrentRow = TextRows.WindowTop;
  Viewer.Cursor.SavedRow = TextRows.WindowTop;
  Viewer.Cursor.Foreground = 7;
  Viewer.Cursor.Background = 0;
  ClearWholeScreen(0x07);
  OpenStream(Reader, name, bps, model);
  RunLoadingLoop(Viewer, Reader);
  CloseStream(Reader);
}

}  // namespace

void CreateRows(int count) {
  TextRow* first = NewBlankRow();
  TextRows.Head = first;
  TextRows.WindowTop = first;
  TextRows.WindowBottom = first;
  for (int i = 1; i < count; ++i) {
    TextRow* row = NewBlankRow();
    row->Prev = TextRows.WindowBottom;
    TextRows.WindowBottom->Next = row;
    TextRows.WindowBottom = row;
  }
}

void FreeRows() {
  TextRow* row = TextRows.Head;
  while (row != nullptr) {
    TextRow* next = row->Next;
    HeapDelete(row);
    row = next;
  }
  TextRows = {};
}

void AppendRow() {
  TextRows.WindowTop = TextRows.WindowTop->Next;
  TextRow* row = NewBlankRow();
  row->Prev = TextRows.WindowBottom;
  TextRows.WindowBottom->Next = row;
  TextRows.WindowBottom = row;
  Viewer.Cursor.CurrentRow = row;
}

void DrawRow(int k) {
  const TextRow* row = TextRows.WindowTop;
  for (int i = 1; i < k && row->Next != nullptr; ++i) row = row->Next;
  std::memcpy(Video + (k - 1) * RowBytes, row->Cells, RowBytes);
}

void ViewText(std::string_view fileName, bool pause, uint8_t modeIndex, uint16_t bps, uint8_t model) {
  const ShortText<12> name = fileName;
  Rows = modeIndex == TextModeIndex25 ? 25 : 50;
  SavedTextMode = GetTextMode();
  PauseOn = pause;
  ViewModel = model;
  Reader = {};
  Reader.PacingThreshold = uint16_t(bps / 144);
  Viewer.Cursor = {};
  Viewer.BrightBackgrounds = false;
  ScreenRow = 1;
  PauseCounter = uint8_t(Rows - 1);
  LastKey = 0;
  if (Rows == 25) SetTextMode(TextMode80x25);
  Video = RealPointer(VideoSegment, 0);
  ApplyBit7(Settings.BackgroundIntensity);
  HideCursor();
  Load(name.View(), bps, model);
  if (ViewModel == ModelReader) {
    WindowToStart();
    Redraw();
  }
  ScrollBack();

  FadeToRed();
  FreeRows();
  if (Rows == 25) SetTextMode(SavedTextMode);
  ApplyBit7(Settings.BackgroundIntensity);
  HideCursor();
}

int LoadTextPicture(std::string_view fileName, uint8_t modeIndex) {
  const ShortText<12> name = fileName;
  Rows = modeIndex == TextModeIndex25 ? 25 : 50;
  PauseOn = false;
  ViewModel = ModelReader;
  Reader = {};
  Viewer.Cursor = {};
  Viewer.BrightBackgrounds = false;
  ScreenRow = 1;
  PauseCounter = uint8_t(Rows - 1);
  Video = RealPointer(VideoSegment, 0);
  Load(name.View(), 0, ModelReader);
  WindowToStart();
  return Reached;
}
