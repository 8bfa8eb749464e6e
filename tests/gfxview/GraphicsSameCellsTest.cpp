// The graphics viewer's rows, loaded through the loop's fast roads (runs of
// shown bytes in place, remembered sequences), hold what the interpreter
// makes of the same bytes one at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfxview/ViewerSupport.h"
#include "platform/Platform.h"
#include "support/GridTarget.h"
#include "support/MixedArt.h"
#include "support/ReferenceLoad.h"
#include "support/TempDir.h"
#include "support/VirtualPc.h"

using namespace gfx_testing;

namespace {

bool Bright = false;
std::vector<std::vector<CellEntry>> ReferenceRows;

void ReferenceProgram() {
  testing_support::GridTarget grid(CellWindowRows, true);
  grid.BrightBackgrounds = Bright;
  testing_support::ReferenceLoad(grid, "PIC.ANS");
  ReferenceRows.clear();
  for (const testing_support::GridRow& row : grid.Rows) {
    std::vector<CellEntry>& cells = ReferenceRows.emplace_back();
    for (const testing_support::GridCell& c : row.Cells) cells.push_back({c.Character, c.Foreground, c.Background});
  }
}

void ExpectSameRows(const std::string& file, const ViewerCall& call) {
  testing_support::TempDir dir;
  dir.Write("PIC.ANS", file);
  testing_support::HeadlessMachine reference(dir);
  Bright = call.BrightBackgrounds;
  ASSERT_EQ(reference.Run(ReferenceProgram), 0);

  // A key before the end of reading would stop it.
  ViewerRun run(call, file, "wait:30000 Esc");
  ASSERT_EQ(run.ExitCode, 0);
  ASSERT_FALSE(run.Keys.empty());
  const std::vector<std::vector<CellEntry>>& rows = run.Keys[0].Rows;
  ASSERT_EQ(rows.size(), ReferenceRows.size());
  int wrong = 0;
  for (std::size_t r = 0; r < rows.size() && wrong < 5; ++r) {
    for (std::size_t c = 0; c < CellColumns && wrong < 5; ++c) {
      const CellEntry& got = rows[r][c];
      const CellEntry& want = ReferenceRows[r][c];
      if (got.Character != want.Character || got.Foreground != want.Foreground || got.Background != want.Background) {
        ADD_FAILURE() << "row " << r << " column " << c + 1;
        ++wrong;
      }
    }
  }
}

TEST(GraphicsSameCells, TheRowsAreTheInterpretersCells) {
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    for (const bool bright : {false, true}) {
      SCOPED_TRACE(std::to_string(seed) + (bright ? ", bright backgrounds" : ""));
      ExpectSameRows(testing_support::MixedArt(seed, 140000), {.Mode = 0, .Size = 0, .Model = 1, .BrightBackgrounds = bright});
    }
  }
  // Drawn while reading as well.
  ExpectSameRows(testing_support::MixedArt(7, 40000), {.Mode = 0, .Size = 0, .Model = 0});
}

}  // namespace
