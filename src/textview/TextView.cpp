#include "textview/TextView.h"

#include <cstring>

#include "formats/CellLoop.h"
#include "formats/PictureLook.h"
#include "platform/Platform.h"
#include "screen/Cursor.h"
#include "screen/DisplayModes.h"
#include "screen/FileWidth.h"
#include "screen/Keys.h"
#include "screen/MainScreen.h"
#include "screen/Palette.h"
#include "screen/SauceHints.h"
#include "screen/ScrollBack.h"
#include "screen/Settings.h"
#include "screen/VgaPorts.h"

TextViewerRecord TextViewer;

constexpr uint8_t FiftyRowsMode = 9;  // the display mode of 50 text rows

namespace {

constexpr int PauseSignOffset = 74;  // column 38 of a row
constexpr uint8_t PauseColours[6] = {15, 7, 8, 0, 8, 7};

TextViewerRecord& V = TextViewer;

TextRow* Current() { return static_cast<TextRow*>(V.Target.Cursor.CurrentRow); }

void Reach() {
  if (V.Appended + V.ScreenRow > V.Reached) V.Reached = V.Appended + V.ScreenRow;
}

// The window's row at screen row k, 1 to ScreenRows, while loading.
TextRow* WindowRow(int k) {
  const int i = V.Ring + k;
  return V.WindowRows[std::size_t(i >= V.ScreenRows ? i - V.ScreenRows : i)];
}

void ClearWholeScreen(uint8_t attribute) {
  if (V.Pitch != 80) {
    // The BIOS knows rows of 80 cells only.
    for (int i = 0; i < V.ScreenRows * V.Pitch; ++i) {
      V.Video[2 * i] = ' ';
      V.Video[2 * i + 1] = attribute;
    }
    return;
  }
  Registers r;
  r.AX = 0x0700;
  r.SetBH(attribute);
  r.CX = 0;
  r.SetDH(uint8_t(V.ScreenRows - 1));
  r.SetDL(79);
  Int10(r);
}

// The sign blinks in the five middle cells of the last row until a key
// comes; whatever the key, loading then goes on. Out of line: the line end
// that calls it runs once a row.
[[gnu::noinline]] void PauseAndWait() {
  uint8_t* const sign = V.Video + (V.ScreenRows - 1) * V.PitchBytes + PauseSignOffset;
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
  V.LastKey = ReadKeyCode();
  std::memcpy(sign, saved, sizeof saved);
}

// The whole screen one row up, the last row blank and black.
void ScrollScreenUp() {
  const std::size_t bytes = std::size_t(V.PitchBytes);
  std::memmove(V.Video, V.Video + bytes, std::size_t(V.ScreenRows - 1) * bytes);
  std::memset(V.Video + std::size_t(V.ScreenRows - 1) * bytes, 0, bytes);
}

void Redraw() {
  for (int k = 1; k <= V.ScreenRows; ++k) DrawRow(k);
}

// ---------------------------------------------------------------- scroll-back

// One row moves: the rest of the screen is moved, the new row copied in.
void ScrollDown() {
  const std::size_t bytes = std::size_t(V.PitchBytes);
  std::memmove(V.Video, V.Video + bytes, std::size_t(V.ScreenRows - 1) * bytes);
  V.Rows.WindowDown();
  std::memcpy(V.Video + std::size_t(V.ScreenRows - 1) * bytes, V.Rows.WindowBottom->Data(), bytes);
}

void ScrollUp() {
  const std::size_t bytes = std::size_t(V.PitchBytes);
  std::memmove(V.Video + bytes, V.Video, std::size_t(V.ScreenRows - 1) * bytes);
  V.Rows.WindowUp();
  std::memcpy(V.Video, V.Rows.WindowTop->Data(), bytes);
}

// ---------------------------------------------------------------- wide pictures

// Dots per character on the screen: 9, or 8 when the sequencer says so.
int DotsPerCell() {
  OutPort(SequencerIndex, 0x01);
  return (InPort(SequencerIndex + 1) & 0x01) != 0 ? 8 : 9;
}

int RightmostPan() { return V.Columns > 80 ? (V.Columns - 80) * DotsPerCell() : 0; }

// The screen's left edge at pixel x of the line, as a VGA program pans: the
// start address to the cell, written while no retrace is under way, and the
// attribute controller's pixel panning for the dots into it, once the next
// retrace has begun. In 9-dot text a panning of 8 shows the cell whole and
// 0-7 hide 1-8 of its dots.
void ShowPan(int x) {
  const int dots = DotsPerCell();
  const uint16_t start = uint16_t(x / dots);
  const int into = x % dots;
  WaitOutOfRetrace();
  OutPort(CrtcIndex, 0x0D);
  OutPort(CrtcData, uint8_t(start));
  OutPort(CrtcIndex, 0x0C);
  OutPort(CrtcData, uint8_t(start >> 8));
  WaitInRetrace();
  OutPort(AttributeWrite, 0x33);
  OutPort(AttributeWrite, uint8_t(dots == 9 ? (into == 0 ? 8 : into - 1) : into));
  V.PanX = x;
}

// Smoothly, a few pixels a frame, to x (kept within the picture).
void PanTo(int x, int step) {
  const int rightmost = RightmostPan();
  if (x > rightmost) x = rightmost;
  if (x < 0) x = 0;
  while (V.PanX != x) {
    const int left = x - V.PanX;
    ShowPan(V.PanX + (left > step ? step : left < -step ? -step : left));
  }
}

constexpr int PanStep = 4;       // pixels a frame for Left and Right
constexpr int PanEdgeStep = 16;  // for Ctrl+Left and Ctrl+Right
constexpr int PanColumns = 8;

void Pan(uint8_t key) {
  if (V.Columns <= 80) return;
  const int dots = DotsPerCell();
  switch (key) {
    case KeyCodes::Left:
      PanTo(V.PanX - PanColumns * dots, PanStep);
      break;
    case KeyCodes::Right:
      PanTo(V.PanX + PanColumns * dots, PanStep);
      break;
    case KeyCodes::CtrlLeft:
      PanTo(0, PanEdgeStep);
      break;
    case KeyCodes::CtrlRight:
      PanTo(RightmostPan(), PanEdgeStep);
      break;
    default:
      break;
  }
}

// A line of Pitch cells in video memory: the CRTC's offset counts pairs of
// cells. The 80-column picture keeps the mode's own 40.
void SetLinePitch(int pitch) {
  OutPort(CrtcIndex, 0x13);
  OutPort(CrtcData, uint8_t(pitch / 2));
}

// The mode's own line, start and panning again, for the 50-row mode that
// stays after the viewer.
void EndWideLayout() {
  if (V.Pitch == 80) return;
  ShowPan(0);
  SetLinePitch(80);
}

// The file's width and the rows' pitch, before its rows are made.
void TakeWidth() {
  // A picture of cells has its format's width (screen/FileWidth.h's rule).
  const PictureWidth width = V.Format.Kind == PictureKind::Text
                                 ? TextWidthOf(V.Format.RecordOrNull())
                                 : WidthOfPicture(V.Format.Width, nullptr, 0, NarrowColumns);
  V.Columns = width.ViewColumns < 1 ? 1 : width.ViewColumns;
  V.Pitch = V.Columns <= 80 ? 80 : (V.Columns + 1) / 2 * 2;
  V.PitchBytes = 2 * V.Pitch;
  V.Rows.ExtraBytes = std::size_t(V.PitchBytes - RowBytes);
  V.Target.Cursor.Width = uint16_t(V.Columns);
}

// A fresh window of rows for loading, nothing appended yet.
void NewWindow() {
  CreateRows(V.ScreenRows);
  V.Appended = 0;
  V.Ring = 0;
  V.Reached = 1;
  V.SavedAt = 1;
  TextRow* row = V.Rows.WindowTop;
  for (int k = 1; k <= V.ScreenRows; ++k, row = row->Next) V.WindowRows[std::size_t(k % V.ScreenRows)] = row;
}

void WindowDown() { V.Rows.WindowDown(); }
void WindowUp() { V.Rows.WindowUp(); }

// From the blank window to the end of loading.
// The width taken first (TakeWidth).
void Load(std::string_view name, uint16_t bps, uint8_t model) {
  NewWindow();
  CursorState& c = V.Target.Cursor;
  c.CurrentRow = V.Rows.WindowTop;
  c.SavedRow = V.Rows.WindowTop;
  c.Foreground = 7;
  c.Background = 0;
  ClearWholeScreen(0x07);
  OpenStream(V.Reader, name, bps, model);
  if (V.Format.Kind == PictureKind::Text) {
    RunLoadingLoop(V.Target, V.Reader);
  } else {
    V.CellsShown = RunPictureLoop(V.Target, V.Reader, V.Format);
  }
  CloseStream(V.Reader);
}

// The file's kind and width; a picture that is not ANSI text gets a text
// mode of its own, and its font, palette and letters in it; the rows follow
// its letters' height and its width. Returns whether a mode was set.
// V.Format is the file's, read first.
bool PrepareScreen(std::string_view name, uint8_t modeIndex) {
  V.ScreenRows = TextRowsFor(modeIndex);
  TakeWidth();
  if (V.Format.Kind == PictureKind::Text) return false;
  // Pictures with fonts of their own are drawn in letters of 16 lines
  // unless their font says otherwise.
  const bool ownLetters = V.Format.Kind == PictureKind::XBin || V.Format.Kind == PictureKind::ArtWorx ||
                          V.Format.Kind == PictureKind::IceDraw;
  SetTextMode(V.ScreenRows == 50 && !ownLetters ? TextMode80x50 : TextMode80x25);
  V.ScreenRows = PictureScreenRows(ShowPictureLook(name, V.Format), V.Pitch);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- target

void TextTarget::PutCell(uint8_t column, uint8_t character) { Cells().Put(column, character); }

bool TextTarget::RowUp() {
  if (Current() == V.Rows.WindowTop) return false;
  Cursor.CurrentRow = Current()->Prev;
  --V.ScreenRow;
  return true;
}

bool TextTarget::RowDown() {
  if (Current() == V.Rows.WindowBottom) return false;
  Cursor.CurrentRow = Current()->Next;
  ++V.ScreenRow;
  Reach();
  return true;
}

void TextTarget::RowToTop() {
  Cursor.CurrentRow = V.Rows.WindowTop;
  V.ScreenRow = 1;
}

void TextTarget::RowTo(int row) {
  if (row > V.ScreenRows) row = V.ScreenRows;
  if (row < 1) row = 1;
  Cursor.CurrentRow = WindowRow(row);
  V.ScreenRow = row;
  if (row > 1) Reach();
}

void TextTarget::RowToSaved() {
  // The window's rows are all different: where the saved row is found, the
  // walk would stop.
  const int saved = V.SavedAt - V.Appended;
  if (saved >= 1 && saved <= V.ScreenRows && WindowRow(saved) == Cursor.SavedRow) {
    RowTo(saved);
    return;
  }
  int row = 1;
  while (row < V.ScreenRows && WindowRow(row) != Cursor.SavedRow) ++row;
  RowTo(row);
}

void TextTarget::RowSaved() { V.SavedAt = V.Appended + V.ScreenRow; }

void TextTarget::RowsUp(int n) {
  const int row = V.ScreenRow - n < 1 ? 1 : V.ScreenRow - n;
  Cursor.CurrentRow = WindowRow(row);
  V.ScreenRow = row;
}

// Each row passed is reached, the last one most of all: RowTo reaches it.
void TextTarget::RowsDown(int n) {
  const int row = V.ScreenRow + n > V.ScreenRows ? V.ScreenRows : V.ScreenRow + n;
  if (row != V.ScreenRow) RowTo(row);
}

void TextTarget::ClearScreen() {
  FreeRows();
  NewWindow();
  Cursor.CurrentRow = V.Rows.WindowTop;
  V.ScreenRow = 1;
  V.PauseCounter = uint8_t(V.ScreenRows - 1);
  ClearWholeScreen(uint8_t(Cursor.Foreground + 16 * Cursor.Background));
}

void TextTarget::NewLine() {
  if (Current() == V.Rows.WindowBottom) {
    AppendRow();
    ++V.Appended;
    if (++V.Ring == V.ScreenRows) V.Ring = 0;
    V.WindowRows[std::size_t(V.Ring)] = Current();
  } else {
    Cursor.CurrentRow = Current()->Next;
  }
  if (V.ScreenRow < V.ScreenRows) {
    ++V.ScreenRow;
    return;
  }
  // The cursor was on the last screen row. The pause comes before the
  // scroll, so the sign stands on the full screen.
  if (++V.PauseCounter == V.ScreenRows) {
    V.PauseCounter = 1;
    if (V.Pause && V.Model == ModelViewer) PauseAndWait();
  }
  if (V.Model == ModelViewer) ScrollScreenUp();
}

// ---------------------------------------------------------------- the call

void ViewText(std::string_view fileName, bool pause, uint8_t modeIndex, uint16_t bps, uint8_t model) {
  const ShortText<12> name = fileName;
  V = TextViewerRecord{};
  // What the artist asked for, this file only: the settings stay the user's.
  V.Format = ReadPictureFormat(name.View());
  const SauceHints hints = HintsTaken(V.Format.RecordOrNull());
  V.SavedTextMode = GetTextMode();
  const bool modeSet = PrepareScreen(name.View(), hints.FiftyRows ? FiftyRowsMode : modeIndex) || V.ScreenRows == 25;
  V.Pause = pause;
  V.Model = model;
  V.Reader.PacingThreshold = uint16_t(bps / 144);
  V.ScreenRow = 1;
  V.PauseCounter = uint8_t(V.ScreenRows - 1);
  if (modeSet && V.Format.Kind == PictureKind::Text) SetTextMode(TextMode80x25);
  V.Video = RealPointer(VideoSegment, 0);
  ApplyTextHints(hints);
  ApplyBit7(Settings.BackgroundIntensity || hints.Ice || V.Format.Ice);
  HideCursor();
  if (V.Pitch != 80) SetLinePitch(V.Pitch);
  Load(name.View(), bps, model);
  if (V.Model == ModelReader) {
    V.Rows.WindowToStart(V.ScreenRows);
    Redraw();
  }
  const ScrollSteps steps = {V.ScreenRows, V.ScreenRows, ScrollDown, ScrollUp, WindowDown, WindowUp, Redraw, true, Pan};
  V.LastKey = RunScrollBack(V.Rows, steps);

  FadeToRed();
  FreeRows();
  // The mode set gives back the VGA's own font, letters and palette.
  if (modeSet) SetTextMode(V.SavedTextMode);
  UndoTextHints(hints);
  // After the letters are the mode's own again: its panning is theirs.
  EndWideLayout();
  ApplyBit7(Settings.BackgroundIntensity);
  HideCursor();
}

int LoadTextPicture(std::string_view fileName, uint8_t modeIndex) {
  const ShortText<12> name = fileName;
  V = TextViewerRecord{};
  V.Format = ReadPictureFormat(name.View());
  if (PrepareScreen(name.View(), modeIndex) && V.Format.Ice) ApplyBit7(true);
  V.Model = ModelReader;
  V.PauseCounter = uint8_t(V.ScreenRows - 1);
  V.Video = RealPointer(VideoSegment, 0);
  Load(name.View(), 0, ModelReader);
  V.Rows.WindowToStart(V.ScreenRows);
  // A picture of cells that showed none has nothing to draw.
  if (V.Format.Kind != PictureKind::Text && V.CellsShown == 0) return 0;
  return V.Reached;
}

const TextRow* PictureRows() { return V.Rows.Head; }

int PictureColumns() { return V.Columns; }
