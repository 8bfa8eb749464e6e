/*
 * Runs the graphics viewer inside a scripted virtual machine, records what it does, and builds the
 * pictures it is compared with. The ViewerRun constructor hands its call to ViewerProgram through
 * two file-level variables, and the whole run is over when it returns. Meanwhile the machine calls
 * the probe methods, which read the global GraphicsViewer and the VGA registers and planes to fill
 * Lines, Keys and Timeline. Tests then compare a recorded screen with ExpectedScreen, which
 * computes the pixels from cell geometry alone and never looks at video memory.
 */
#include "gfxview/ViewerSupport.h"

#include <algorithm>
#include <sstream>

#include "cells/CellRenderer.h"
#include "host/monitor/Monitor.h"
#include "platform/Platform.h"
#include "screen/Palette.h"
#include "screen/Settings.h"
#include "stream/Interpreter.h"
#include "vga/Vga.h"

namespace gfx_testing {

namespace {

// ViewerProgram takes no arguments, so the call and the place for its results travel through these
// two. CurrentReturn points into the ViewerRun under construction and is valid only during Run.
ViewerCall CurrentCall;
ReturnState* CurrentReturn = nullptr;

void ViewerProgram() {
  ResetVgaState();
  ResetPalettes();
  Settings = SettingsRecord{};
  Settings.BackgroundIntensity = CurrentCall.BrightBackgrounds;
  SetTextMode(TextMode80x50);
  // Taken after the text mode is set, so the two heap figures enclose nothing but the ViewGraphics
  // call.
  CurrentReturn->HeapBefore = pc::Machine::Current().HeapUsed();
  ViewGraphics("PIC.ANS", CurrentCall.Mode, CurrentCall.Size, CurrentCall.Bps, CurrentCall.Model);
  CurrentReturn->Returned = true;
  CurrentReturn->TextMode = GetTextMode();
  CurrentReturn->HeapAfter = pc::Machine::Current().HeapUsed();
  CurrentReturn->RowsFreed = GraphicsViewer.Rows.Head == nullptr;
}

}  // namespace

// The remainder is 0-14 and the added 1 keeps black out. Neighbouring columns differ by one step
// and neighbouring rows by five, so colours repeat every third row: column 1 gives 7 in rows 1 and
// 4.
uint8_t BlockColour(int row, int column) { return uint8_t(1 + (row * 5 + column) % 15); }

std::string ColouredCell(uint8_t pcColour, uint8_t character) {
  // The PC's colour order is black, blue, green, cyan, red, magenta, brown,
  // grey; ANSI's is black, red, green, yellow, blue, magenta, cyan, white.
  constexpr char PcToAnsi[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
  // The leading 0 resets the attributes, so bold from a bright cell does not leak into the next
  // one. Colour 12 becomes bold plus PcToAnsi[4], that is ESC[0;1;31m.
  std::string s = pcColour >= 8 ? "\x1b[0;1;3" : "\x1b[0;3";
  s += PcToAnsi[pcColour & 7];
  s += 'm';
  s += char(character);
  return s;
}

std::string BlockRows(int rows, int firstRow) {
  std::string s;
  for (int k = firstRow; k < firstRow + rows; ++k)
    for (int c = 1; c <= 80; ++c) s += ColouredCell(BlockColour(k, c));
  return s;
}

int ScreenWidth(uint8_t mode) { return mode == 2 || mode == 6 ? 360 : 320; }
int ShownLines(uint8_t mode) { return mode == 1 ? 400 : (mode == 4 || mode == 6) ? 240 : 200; }
// With cells three lines high, rounds up to whole cells: 200 lines become 201 and 400 become 402,
// while 240 already divides evenly.
int VisibleHeight(uint8_t mode, uint8_t size) {
  const int shown = ShownLines(mode);
  return CellHeights[size] == 3 && shown % 3 != 0 ? shown + 3 - shown % 3 : shown;
}

ViewerRun::ViewerRun(const ViewerCall& call, const std::string& file, const std::string& keys) {
  dir_.Write("PIC.ANS", file);
  pc::MachineConfig config;
  config.Mounts = {{'D', dir_.Str()}};  // a drive of its own, away from /tmp's changing aliases
  config.StartDirectory = dir_.Str();
  machine_ = std::make_unique<testing_support::ScriptedMachine>(config, keys);
  machine_->SetProbe(this);
  CurrentCall = call;
  CurrentReturn = &Return;
  ExitCode = machine_->Run(ViewerProgram);
  machine_->SetProbe(nullptr);
  CurrentReturn = nullptr;
  PageSize = VgaState.PageSize;
  for (int p = 0; p < 4; ++p)
    PlaneTails.insert(PlaneTails.end(), machine_->Plane(p) + PageSize, machine_->Plane(p) + 65536);
}

ViewerRun::~ViewerRun() = default;

// Counts from 1; 0 means a null pointer or a row that is not in the list.
int ViewerRun::RowNumber(const CellRow* row) const {
  int n = 1;
  for (const CellRow* r = GraphicsViewer.Rows.Head; r != nullptr; r = r->Next, ++n)
    if (r == row) return n;
  return 0;
}

int ViewerRun::StartLine() const {
  const int start = machine_->Crtc(0x0C) << 8 | machine_->Crtc(0x0D);
  // LineBytes may still be zero, hence the guard against dividing by it.
  return VgaState.LineBytes == 0 ? 0 : start / VgaState.LineBytes;
}

std::vector<uint8_t> ViewerRun::Screen() const {
  const int width = GraphicsViewer.ScreenWidth, lines = ShownLines(GraphicsViewer.ModeIndex);
  const int start = machine_->Crtc(0x0C) << 8 | machine_->Crtc(0x0D);
  // The panning register counts in half dots here, so its value is halved.
  const int panning = (machine_->AttributeRegister(0x13) & 7) / 2;
  std::vector<uint8_t> screen(std::size_t(width) * lines);
  for (int y = 0; y < lines; ++y)
    for (int x = 0; x < width; ++x) {
      const int dot = x + panning;
      // Neighbouring dots lie in successive planes: dot 7 is byte 1 of plane 3. The cast wraps the
      // address at 64K, the size of a plane.
      screen[std::size_t(y) * width + x] = machine_->Plane(dot & 3)[uint16_t(start + y * VgaState.LineBytes + dot / 4)];
    }
  return screen;
}

void ViewerRun::OnPortWrite(uint16_t port, uint8_t value) {
  const bool reading = GraphicsViewer.Reader.Buffer != nullptr;
  // The index and its data arrive as separate writes, so the last index is kept to tell which
  // register a data write reaches.
  if (port == 0x3C4) sequencerIndex_ = value;
  if (port == 0x3D4) crtcIndex_ = value;
  if (port == 0x3D5 && crtcIndex_ == 0x0C && VgaState.PageCount != 0) {
    ++StartWrites;
    Timeline += 'S';
  }
  if (port != 0x3C5 || sequencerIndex_ != 0x02 || !reading) return;
  ++MapMasksWhileReading;
  const ListRow* row = GraphicsViewer.Target.Cursor.CurrentRow;
  // One row can take many map mask writes; only a change of row or of either line adds a record.
  if (row == lastRow_ && GraphicsViewer.DrawY == lastDrawY_ && GraphicsViewer.MirrorY == lastMirrorY_) return;
  lastRow_ = row;
  lastDrawY_ = GraphicsViewer.DrawY;
  lastMirrorY_ = GraphicsViewer.MirrorY;
  Lines.push_back({RowNumber(static_cast<const CellRow*>(row)), GraphicsViewer.DrawY, GraphicsViewer.MirrorY,
                   StartLine()});
}

void ViewerRun::OnInt10(uint16_t ax) {
  // AX 0003h asks the BIOS for text mode 3. The DAC is copied only while graphics mode is still
  // on.
  if (ax == 0x0003 && machine_->InGraphicsMode()) DacAtTextModeSet.assign(machine_->Dac(), machine_->Dac() + 768);
}

void ViewerRun::OnKeyRead(uint8_t code) {
  if (code == 0 || code == 0xE0) return;
  Timeline += 'K';
  const bool reading = GraphicsViewer.Reader.Buffer != nullptr;
  KeyRecord k{code, reading, GraphicsViewer.DrawY, GraphicsViewer.MirrorY, StartLine(),
              RowNumber(GraphicsViewer.Rows.WindowTop), RowNumber(GraphicsViewer.Rows.WindowBottom),
              machine_->Frames(), {}, {}, {}, {}};
  // The costly copies are made only once loading is over. Rows are copied by value, so they stay
  // usable after the viewer's list is gone.
  if (!reading) {
    k.Screen = Screen();
    for (const CellRow* r = GraphicsViewer.Rows.Head; r != nullptr; r = r->Next)
      k.Rows.emplace_back(r->Cells, r->Cells + CellColumns);
    k.Dac.assign(machine_->Dac(), machine_->Dac() + 768);
    k.Monitor = pc::ComposePicture(machine_->Display());
  }
  Keys.push_back(std::move(k));
}

std::vector<uint8_t> ExpectedScreen(const ViewerCall& call, int top, int rowsWithContent,
                                    const std::function<uint8_t(int row, int column)>& colour) {
  const int width = ScreenWidth(call.Mode), lines = ShownLines(call.Mode);
  const int cw = CellWidths[call.Size], ch = CellHeights[call.Size];
  const int rowsPerScreen = VisibleHeight(call.Mode, call.Size) / ch;
  const int left = (width - 80 * cw) / 2;
  std::vector<uint8_t> screen(std::size_t(width) * lines, 0);
  for (int y = 0; y < lines; ++y) {
    const int slot = y / ch, row = top + slot;
    if (slot >= rowsPerScreen || row > rowsWithContent) continue;
    for (int x = left; x < left + 80 * cw; ++x) screen[std::size_t(y) * width + x] = colour(row, (x - left) / cw + 1);
  }
  return screen;
}

std::string CompareScreens(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected, int width) {
  if (actual.size() != expected.size()) return "screen sizes differ";
  int differences = 0;
  std::ostringstream first;
  for (std::size_t i = 0; i < actual.size(); ++i)
    if (actual[i] != expected[i]) {
      if (differences++ == 0)
        first << "pixel (" << i % width << ", " << i / width << ") is " << int(actual[i]) << ", not "
              << int(expected[i]);
    }
  if (differences == 0) return "";
  first << "; " << differences << " pixels differ";
  return first.str();
}

}  // namespace gfx_testing
