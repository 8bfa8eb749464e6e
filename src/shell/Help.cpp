/*
 * Slides a 20-row panel over the lower part of the text screen, waits for a key, then slides it
 * off, picking each direction at random. Each slide composes its frames in a heap buffer and
 * copies just the panel's rows to video memory at the start of a vertical retrace. The slide in
 * builds on a snapshot of the live screen, while the slide out refills uncovered cells from
 * MainScreen, so that buffer must be current by then.
 */
#include "shell/Help.h"

#include <cstring>

#include "platform/Platform.h"
#include "screen/Keys.h"
#include "screen/MainScreen.h"
#include "screen/VgaPorts.h"
#include "shell/screens/Screens.h"

namespace {

constexpr int Columns = 80;
constexpr int FirstRow = 30;  // panel row 1
constexpr int PanelRows = 20;
constexpr int RegionOffset = (FirstRow - 1) * Columns * 2;  // 4640
constexpr int RegionBytes = PanelRows * Columns * 2;        // 3200
// At two columns a frame, 40 frames cover all 80 columns.
constexpr int Frames = 40;

// The screen being composed, one 80x50 screen, held for one slide.
class FrameBuffer {
 public:
  FrameBuffer() : bytes_(static_cast<uint8_t*>(HeapAlloc(ScreenBytes))) { std::memset(bytes_, 0, ScreenBytes); }
  ~FrameBuffer() { HeapFree(bytes_, ScreenBytes); }
  FrameBuffer(const FrameBuffer&) = delete;
  FrameBuffer& operator=(const FrameBuffer&) = delete;

  // Column and row count from 1: Cell(1, 30) lies at byte 4640, which is RegionOffset.
  uint8_t* Cell(int column, int row) { return bytes_ + ((row - 1) * Columns + (column - 1)) * 2; }
  void TakeScreen() { std::memcpy(bytes_, RealPointer(VideoSegment, 0), ScreenBytes); }
  void Show() {
    WaitVerticalRetrace();
    std::memcpy(RealPointer(VideoSegment, RegionOffset), bytes_ + RegionOffset, RegionBytes);
  }

 private:
  uint8_t* bytes_;
};

const uint8_t* PanelCell(int column, int panelRow) { return HelpPanel + ((panelRow - 1) * Columns + (column - 1)) * 2; }
const uint8_t* MainCell(int column, int row) { return MainScreen + ((row - 1) * Columns + (column - 1)) * 2; }

void CopyCell(uint8_t* to, const uint8_t* from) {
  to[0] = from[0];
  to[1] = from[1];
}

// w panel columns visible. On the left the panel's last w columns fill
// screen columns 1..w; on the right its first w columns fill 81-w..80.
// Cells outside the panel come from MainScreen only when asked for.
void ComposeFrame(FrameBuffer& frame, int w, bool onLeft, bool restOfMainScreen) {
  for (int panelRow = 1; panelRow <= PanelRows; ++panelRow) {
    const int row = FirstRow - 1 + panelRow;
    for (int column = 1; column <= Columns; ++column) {
      const bool panel = onLeft ? column <= w : column > Columns - w;
      if (panel) {
        // With w = 2, screen column 1 takes panel column 79 on the left; on the right, screen
        // column 79 takes panel column 1.
        const int p = onLeft ? column + (Columns - w) : column - (Columns - w);
        CopyCell(frame.Cell(column, row), PanelCell(p, panelRow));
      } else if (restOfMainScreen) {
        CopyCell(frame.Cell(column, row), MainCell(column, row));
      }
    }
  }
}

void SlideIn(bool fromLeft) {
  FrameBuffer frame;
  frame.TakeScreen();
  for (int f = 1; f <= Frames; ++f) {
    // The panel only grows here, so cells outside it still hold the snapshot.
    ComposeFrame(frame, 2 * f, fromLeft, false);
    frame.Show();
  }
}

void SlideOut(bool toLeft) {
  FrameBuffer frame;
  // Runs down to 0, one frame more than the slide in: the last frame has no panel column left and
  // restores the region completely.
  for (int f = Frames; f >= 0; --f) {
    ComposeFrame(frame, 2 * f, toLeft, true);
    frame.Show();
  }
}

bool RandomBit() { return (RandomNext() >> 31) != 0; }

}  // namespace

void SlideInFromLeft() { SlideIn(true); }
void SlideInFromRight() { SlideIn(false); }
void SlideOutToLeft() { SlideOut(true); }
void SlideOutToRight() { SlideOut(false); }

uint8_t ShowHelp() {
  if (RandomBit())
    SlideInFromRight();
  else
    SlideInFromLeft();
  // The main loop stores this code as its current key, so Esc pressed here also ends the program.
  const uint8_t code = ReadKeyCode();
  if (RandomBit())
    SlideOutToRight();
  else
    SlideOutToLeft();
  return code;
}
