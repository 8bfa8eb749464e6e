// Runs the graphics viewer on the virtual PC and watches it: the lines and
// the display start at which each row is drawn while the file is read, the
// state at every key read, and the screen the VGA shows at that moment.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gfxview/GraphicsView.h"
#include "platform/Machine.h"
#include "support/ScriptedMachine.h"
#include "support/TempDir.h"

namespace gfx_testing {

// A picture of full blocks (219), 80 to a row, each cell in its own colour
// 1-15 (never black), so a row out of place shows. Rows are numbered from 1.
uint8_t BlockColour(int row, int column);
// The file for `rows` such rows; each row is ended by its 80th cell.
std::string BlockRows(int rows, int firstRow = 1);
// One cell in a PC colour 1-15 through SGR.
std::string ColouredCell(uint8_t pcColour, uint8_t character = 219);

struct ViewerCall {
  uint8_t Mode = 0;
  uint8_t Size = 4;
  uint16_t Bps = 0;
  uint8_t Model = 0;
  bool BrightBackgrounds = false;
};

struct LineRecord {
  int Row;  // counted from the head of the list
  int DrawY, MirrorY;
  int Start;  // display start line the CRTC holds
  bool operator==(const LineRecord&) const = default;
};

struct KeyRecord {
  uint8_t Code;
  bool Reading;  // read by the loading loop
  int DrawY, MirrorY;
  int Start;
  int Top, Bottom;  // row numbers of WindowTop and WindowBottom
  uint64_t Frame;
  std::vector<uint8_t> Screen;  // colour indices of the lines the mode shows
  std::vector<std::vector<CellEntry>> Rows;  // the whole list, from the head
  std::vector<uint8_t> Dac;                  // 768 bytes
  pc::Picture Monitor;                       // what the monitor composes now
};

// The colour a block picture shows for a cell: its foreground for a full
// block, else its background.
inline uint8_t CellColour(const CellEntry& cell) { return cell.Character == 219 ? cell.Foreground : cell.Background; }

struct ReturnState {
  bool Returned = false;
  uint16_t TextMode = 0;
  std::size_t HeapBefore = 0, HeapAfter = 0;
  bool RowsFreed = false;
};

class ViewerRun : public pc::Probe {
 public:
  // Writes the file as PIC.ANS, runs ViewGraphics in 80x50 text with the keys.
  ViewerRun(const ViewerCall& call, const std::string& file, const std::string& keys);
  ~ViewerRun() override;

  int ExitCode = -1;
  std::vector<LineRecord> Lines;     // while reading, one per change of row or lines
  std::vector<KeyRecord> Keys;       // every key code read (prefix bytes left out)
  int StartWrites = 0;               // display start moves
  int MapMasksWhileReading = 0;
  ReturnState Return;
  uint32_t PageSize = 0;
  std::vector<uint8_t> PlaneTails;   // bytes beyond the page, all planes, at the end
  std::vector<uint8_t> DacAtTextModeSet;  // as the viewer set the text mode again

  pc::Machine& Machine() { return *machine_; }

  // Events in order: 'R' retrace start, 'S' display start written, 'K' key read.
  std::string Timeline;

  void OnPortWrite(uint16_t port, uint8_t value) override;
  void OnKeyRead(uint8_t code) override;
  void OnRetraceStart() override { Timeline += 'R'; }
  void OnInt10(uint16_t ax) override;

 private:
  int RowNumber(const CellRow* row) const;
  std::vector<uint8_t> Screen() const;
  int StartLine() const;

  testing_support::TempDir dir_;
  std::unique_ptr<testing_support::ScriptedMachine> machine_;
  uint8_t sequencerIndex_ = 0, crtcIndex_ = 0;
  const ListRow* lastRow_ = nullptr;
  int lastDrawY_ = 1 << 20, lastMirrorY_ = 1 << 20;
};

// What the screen must show when the window's top row is `top`: each shown
// line L is line L mod CellHeight of row top + L / CellHeight; rows past
// `rowsWithContent` are blank. `colour` gives a cell's colour, 0 for black.
std::vector<uint8_t> ExpectedScreen(const ViewerCall& call, int top, int rowsWithContent,
                                    const std::function<uint8_t(int row, int column)>& colour);

// "" when equal, else where the first difference is.
std::string CompareScreens(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected, int width);

int ShownLines(uint8_t mode);
int ScreenWidth(uint8_t mode);
int VisibleHeight(uint8_t mode, uint8_t size);

}  // namespace gfx_testing
