// Arbitrary bytes through the graphics viewer's loading, as a file on a
// drive of a booted virtual PC, in every offered mode and cell size, in both
// models (drawn while reading, or not), then the window placed and scrolled
// to both ends and redrawn. Checks that its rows hold the cells the
// interpreter makes of the same bytes one at a time (graphics rules: a clear
// resets the colours), that the cursor stays in its window, and that the
// window and the lines the viewer draws at stay within its list and page.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BootedDrive.h"
#include "cells/CellRenderer.h"
#include "gfxview/GraphicsView.h"
#include "platform/Machine.h"
#include "screen/DisplayModes.h"
#include "screen/Settings.h"
#include "platform/Platform.h"
#include "support/GridTarget.h"
#include "support/ReferenceLoad.h"
#include "support/TempDir.h"

namespace {

using fuzz_support::Drive;
using fuzz_support::Fail;
using fuzz_support::TheDrive;

std::vector<uint8_t> GraphicsModes() {
  std::vector<uint8_t> modes;
  for (uint8_t m = 0; m < DisplayModeCount; ++m)
    if (!DisplayModes[m].Text && DisplayModes[m].Offered) modes.push_back(m);
  return modes;
}

int ListLength(const CellRow* from, const CellRow* to) {
  int n = 1;
  for (const CellRow* r = from; r != to; r = r->Next) {
    if (r == nullptr) Fail("window's rows not in order in the list");
    ++n;
  }
  return n;
}

void CheckWindow() {
  const GraphicsViewerRecord& v = GraphicsViewer;
  const int shown = ListLength(v.Rows.WindowTop, v.Rows.WindowBottom);
  if (shown > v.RowsPerScreen && shown > CellWindowRows) Fail("window holds more rows than a screen");
  if (v.DrawY < 0 || v.DrawY + v.CellHeight > v.PageHeight) Fail("draw line off the page");
  if (v.MirrorY != v.DrawY - v.VisibleHeight) Fail("mirror line not a screen above the draw line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::vector<uint8_t> modes = GraphicsModes();
  Drive& drive = TheDrive();
  {
    std::FILE* f = std::fopen((drive.Directory.Path() / "F.ANS").c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size != 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
  }
  // Chosen by the size, so that the input stays plain ANSI.
  const uint8_t model = size % 2 ? ModelReader : ModelViewer;
  const bool bright = size % 4 >= 2;
  const uint8_t cellSize = uint8_t(size / 4 % CellSizeCount);
  const uint8_t mode = modes[size / 20 % modes.size()];
  Settings.BackgroundIntensity = bright;

  testing_support::GridTarget reference(CellWindowRows, true);
  reference.BrightBackgrounds = bright;
  testing_support::ReferenceLoad(reference, "F.ANS");
  reference.Check();
  if (!reference.Fault.empty()) Fail(reference.Fault);

  SetTextMode(TextMode80x25);
  if (!StartGraphicsView(mode, cellSize, model)) Fail("an offered mode refused");
  GraphicsViewerRecord& v = GraphicsViewer;
  v.Reader = StreamReader{};
  OpenStream(v.Reader, "F.ANS", 0, model);
  RunLoadingLoop(v.Target, v.Reader);
  CloseStream(v.Reader);
  if (v.Target.Cursor.Column < 1 || v.Target.Cursor.Column > 80) Fail("Column left 1-80 after loading");

  std::size_t r = 0;
  for (const CellRow* row = v.Rows.Head; row != nullptr; row = row->Next, ++r) {
    if (r >= reference.Rows.size()) Fail("more rows than the interpreter's");
    if ((row == v.Target.Cursor.CurrentRow) != (r == reference.Current)) Fail("current row differs from the interpreter's");
    for (int c = 0; c < CellColumns; ++c) {
      const CellEntry& got = row->Cells[c];
      const testing_support::GridCell& want = reference.Rows[r].Cells[c];
      if (got.Character != want.Character || got.Foreground != want.Foreground || got.Background != want.Background)
        Fail("cells differ from the interpreter's");
    }
  }
  if (r != reference.Rows.size()) Fail("fewer rows than the interpreter's");

  // As the keys would: the window placed (at the end in the Viewer model,
  // at the start in the Reader model), then up, down and up again past a
  // page's height each way, and a redraw.
  PlaceGraphicsWindow();
  CheckWindow();
  for (int pass = 0; pass < 3; ++pass) {
    for (int i = 0; i < 3 * v.RowsPerScreen && v.Rows.WindowTop->Prev != nullptr && pass != 1; ++i) ScrollUpOneRow();
    for (int i = 0; i < 3 * v.RowsPerScreen && v.Rows.WindowBottom->Next != nullptr && pass == 1; ++i)
      ScrollDownOneRow();
    CheckWindow();
  }
  RedrawWindow();
  CheckWindow();
  FreeCellRows(v.Rows);
  SetTextMode(v.SavedTextMode);
  return 0;
}
