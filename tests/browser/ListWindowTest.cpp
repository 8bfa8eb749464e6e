// The 19-row list window: its six movements on lists of 1, 5 and 40 entries,
// and how it is drawn into the main screen.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BrowserFixture.h"
#include "browser/ListWindow.h"
#include "screen/MainScreen.h"

namespace browser_test {
namespace {

// A list of n entries: n - 1 files F01.ANS... and the drive [C:] last.
class ListWindowTest : public BootedPc {
 protected:
  // The loop stops one short because the drive entry makes up the count, so MakeList(1) writes no
  // file at all. The padding zero keeps name order equal to number order: without it F10.ANS would
  // sort before F2.ANS, and entry n would no longer be file n.
  void MakeList(int entries) {
    for (int i = 1; i < entries; ++i) {
      Drive.Write((i < 10 ? "F0" : "F") + std::to_string(i) + ".ANS", "x");
    }
    Boot();
    Build();
    // A fatal assertion leaves just this helper, and the calling test body still goes on. The
    // positions in the tables mean nothing unless this count holds.
    ASSERT_EQ(int(ListedNames().size()), entries);
  }
};

// The enumerators double as indexes into the name table of OpName, so a new one needs a name at
// the same position there and a case in Apply.
enum class Op { Up, Down, PgUp, PgDn, Home, End };

void Apply(Op op) {
  switch (op) {
    case Op::Up: MoveUp(); break;
    case Op::Down: MoveDown(); break;
    case Op::PgUp: PageUp(); break;
    case Op::PgDn: PageDown(); break;
    case Op::Home: MoveHome(); break;
    case Op::End: MoveEnd(); break;
  }
}

const char* OpName(Op op) {
  static const char* names[] = {"Up", "Down", "PgUp", "PgDn", "Home", "End"};
  return names[int(op)];
}

// The three numbers of a window are 1-based list positions in the order Top, Selected, Bottom.
// {20, 22, 38} thus shows entries 20 to 38 with the bar on the third row.
struct MoveCase {
  Window Before;
  Op Move;
  Window After;
};

// Needs a list that MakeList has already built. Each case sets its own starting window, so the
// cases do not depend on each other's order, and a failed one does not stop the rest.
void CheckMoves(const std::vector<MoveCase>& cases) {
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(std::string(OpName(c.Move)) + " from Top " + std::to_string(c.Before.Top) + ", Selected " +
                 std::to_string(c.Before.Selected));
    SetWindow(c.Before);
    Apply(c.Move);
    EXPECT_EQ(WindowNow(), c.After);
  }
}

// With 40 entries and 19 rows the largest Top is 22. A page down from Top 20 would reach 39, so it
// is held at 22, and Selected moves by the same 2, from 22 to 24. Upwards, {22, 24, 40} has room
// for the full 19 and becomes {3, 5, 21}, while {2, 5, 20} can go back by just one.
TEST_F(ListWindowTest, FortyEntries) {
  MakeList(40);
  CheckMoves({
      // Paging keeps the selection's row; it stops at the ends.
      {{20, 22, 38}, Op::PgDn, {22, 24, 40}},
      {{1, 5, 19}, Op::PgDn, {20, 24, 38}},
      {{22, 30, 40}, Op::PgDn, {22, 30, 40}},
      {{2, 5, 20}, Op::PgUp, {1, 4, 19}},
      {{22, 24, 40}, Op::PgUp, {3, 5, 21}},
      {{1, 7, 19}, Op::PgUp, {1, 7, 19}},
      // Single steps scroll at the window's edges and stop at the list's.
      {{1, 19, 19}, Op::Down, {2, 20, 20}},
      {{1, 10, 19}, Op::Down, {1, 11, 19}},
      {{22, 40, 40}, Op::Down, {22, 40, 40}},
      {{5, 5, 23}, Op::Up, {4, 4, 22}},
      {{5, 9, 23}, Op::Up, {5, 8, 23}},
      {{1, 1, 19}, Op::Up, {1, 1, 19}},
      // Home and End go to the first and last entry.
      {{12, 15, 30}, Op::End, {22, 40, 40}},
      {{12, 15, 30}, Op::Home, {1, 1, 19}},
      {{22, 40, 40}, Op::End, {22, 40, 40}},
      {{1, 3, 19}, Op::Home, {1, 1, 19}},
  });
}

// The list is shorter than the window, so Top stays 1 and Bottom stays 5. Paging has nowhere to
// scroll and leaves the selection alone, while End, Home and the single steps still move it.
TEST_F(ListWindowTest, FiveEntries) {
  MakeList(5);
  CheckMoves({
      {{1, 2, 5}, Op::PgDn, {1, 2, 5}},
      {{1, 4, 5}, Op::PgUp, {1, 4, 5}},
      {{1, 2, 5}, Op::End, {1, 5, 5}},
      {{1, 4, 5}, Op::Home, {1, 1, 5}},
      {{1, 5, 5}, Op::Down, {1, 5, 5}},
      {{1, 4, 5}, Op::Down, {1, 5, 5}},
      {{1, 1, 5}, Op::Up, {1, 1, 5}},
      {{1, 3, 5}, Op::Up, {1, 2, 5}},
  });
}

TEST_F(ListWindowTest, ASingleEntryNeverMoves) {
  MakeList(1);
  for (Op op : {Op::Up, Op::Down, Op::PgUp, Op::PgDn, Op::Home, Op::End}) {
    SCOPED_TRACE(OpName(op));
    Apply(op);
    EXPECT_EQ(WindowNow(), (Window{1, 1, 1}));
  }
}

// The masks and the directory list are loaded by separate calls here, so that the drive can be
// removed between them.
TEST_F(ListWindowTest, AListWithNoEntryAtAllTakesEveryMoveAndDrawsBlankRows) {
  Drive.Write("A.ANS", "x");
  Boot();
  LoadMasks();
  std::filesystem::remove_all(Drive.Path());  // the only drive is gone
  BuildDirectoryList();
  ASSERT_TRUE(ListedNames().empty());
  // With nothing listed, the node after the list's head is the tail itself. All three window
  // pointers must rest on it and no move may carry them past it.
  const FileEntry* tail = DirectoryList->Next;
  // Down comes both first and last, so it is tried on the fresh window and again after the upward
  // moves.
  for (Op op : {Op::Down, Op::PgDn, Op::End, Op::Up, Op::PgUp, Op::Home, Op::Down}) {
    SCOPED_TRACE(OpName(op));
    Apply(op);
    EXPECT_EQ(ListWindow.Top, tail);
    EXPECT_EQ(ListWindow.Selected, tail);
    EXPECT_EQ(ListWindow.Bottom, tail);
  }
  // This sets the attribute bytes to 'x' as well, so a blank with attribute 0x0F can only come
  // from the drawing.
  std::memset(MainScreen, 'x', sizeof MainScreen);
  DrawListWindow();
  for (int row = 30; row <= 48; ++row) {
    for (int column = 2; column <= 15; ++column) {
      // A cell takes two bytes, the character first and then the attribute. Row 30, column 2 is
      // cell 29 * 80 + 1 = 2321, at byte 4642.
      EXPECT_EQ(MainScreen[((row - 1) * 80 + column - 1) * 2], ' ') << row << "," << column;
      EXPECT_EQ(MainScreen[((row - 1) * 80 + column - 1) * 2 + 1], 0x0F) << "no bar on row " << row;
    }
  }
}

TEST_F(ListWindowTest, EveryMoveKeepsTheInvariants) {
  MakeList(40);
  const Op ops[] = {Op::Down, Op::Down, Op::PgDn, Op::Up, Op::End, Op::PgUp, Op::Down, Op::Home, Op::PgDn,
                    Op::PgDn, Op::PgDn, Op::Up, Op::Up, Op::PgUp, Op::End, Op::Down, Op::Home, Op::Up};
  for (int round = 0; round < 20; ++round) {
    for (Op op : ops) {
      Apply(op);
      const Window w = WindowNow();
      ASSERT_GE(w.Top, 1);
      ASSERT_LE(w.Top, w.Selected);
      ASSERT_LE(w.Selected, w.Bottom);
      // Forty entries fill the window, so it must span exactly 19 of them after every move.
      ASSERT_EQ(w.Bottom - w.Top, 18);
      ASSERT_LE(w.Bottom, 40);
    }
    // The sequence ends with Home and Up, which leaves entry 1 selected. These extra steps make
    // the next round start elsewhere: after round 7 it starts from entry 8.
    for (int i = 0; i < round; ++i) MoveDown();
  }
}

// ---- drawing

uint8_t CellChar(int column, int row) { return MainScreen[((row - 1) * 80 + column - 1) * 2]; }
uint8_t CellAttr(int column, int row) { return MainScreen[((row - 1) * 80 + column - 1) * 2 + 1]; }

// Collects characters without their attributes. The range must end by column 80, or it runs on
// into the next row.
std::string Cells(int column, int row, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += char(CellChar(column + i, row));
  return s;
}

// Fills the main screen with a pattern the window must leave where it does not draw.
void FillMainScreen() {
  for (int i = 0; i < ScreenBytes; i += 2) {
    MainScreen[i] = 'x';
    MainScreen[i + 1] = 0x4E;
  }
}

TEST_F(ListWindowTest, DrawsNamesOnTheBarAndWipesTheRowsPastTheEnd) {
  MakeList(5);
  FillMainScreen();
  // Puts the bar on the second entry, which is row 31.
  MoveDown();
  DrawListWindow();
  for (int row = 1; row <= 50; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    const bool window = row >= 30 && row <= 48;
    for (int column = 1; column <= 80; ++column) {
      const bool nameColumn = column >= 2 && column <= 15;
      // Together with the name column this leaves columns 1, 16 to 18, 39 to 41 and 80 untouched
      // inside the window's rows.
      const bool descColumn = (column >= 19 && column <= 38) || (column >= 42 && column <= 79);
      const bool drawn = window && (nameColumn || descColumn);
      if (!drawn) {
        ASSERT_EQ(CellChar(column, row), 'x') << "column " << column;
        ASSERT_EQ(CellAttr(column, row), 0x4E) << "column " << column;
      } else {
        // The bar colours all 14 cells of the name column, blanks included, but not the
        // descriptions on its row.
        const uint8_t attr = nameColumn && row == 31 ? 0x3F : 0x0F;
        ASSERT_EQ(CellAttr(column, row), attr) << "column " << column;
      }
    }
  }
  const std::vector<std::string> names = {"F01.ANS", "F02.ANS", "F03.ANS", "F04.ANS", "[C:]"};
  for (int i = 0; i < 5; ++i) {
    const std::string name = names[std::size_t(i)];
    EXPECT_EQ(Cells(2, 30 + i, 14), " " + name + std::string(13 - name.size(), ' '));
    EXPECT_EQ(Cells(19, 30 + i, 20), std::string(20, ' '));
    EXPECT_EQ(Cells(42, 30 + i, 38), std::string(38, ' '));
  }
  // A shorter list leaves no description of the one before it.
  for (int row = 35; row <= 48; ++row) {
    EXPECT_EQ(Cells(2, row, 14), std::string(14, ' '));
    EXPECT_EQ(Cells(19, row, 20), std::string(20, ' '));
    EXPECT_EQ(Cells(42, row, 38), std::string(38, ' '));
  }
}

TEST_F(ListWindowTest, AScrolledWindowDrawsItsNineteenEntriesWithTheSelectionOnRow48) {
  MakeList(40);
  // Eighteen steps bring the bar to the bottom row, and the nineteenth scrolls the list by one,
  // hence Top 2.
  for (int i = 0; i < 19; ++i) MoveDown();
  EXPECT_EQ(WindowNow(), (Window{2, 20, 20}));
  FillMainScreen();
  DrawListWindow();
  for (int row = 30; row <= 48; ++row) {
    // Row 30 shows entry 2 and row 48 shows entry 20.
    const int entry = row - 28;
    const std::string name = (entry < 10 ? "F0" : "F") + std::to_string(entry) + ".ANS";
    EXPECT_EQ(Cells(3, row, 7), name);
    EXPECT_EQ(CellAttr(2, row), row == 48 ? 0x3F : 0x0F);
    EXPECT_EQ(CellAttr(15, row), row == 48 ? 0x3F : 0x0F);
  }
  EXPECT_EQ(CellChar(3, 29), 'x');
  EXPECT_EQ(CellChar(3, 49), 'x');
}

TEST_F(ListWindowTest, ACapitalIIsDrawnSmallButTheNameKeepsIt) {
  Drive.Write("INFO.NFO", "x");
  Drive.MakeDir("IMAGES");
  Boot();
  Build();
  FillMainScreen();
  DrawListWindow();
  EXPECT_EQ(Cells(3, 30, 8), "<iMAGES>");
  EXPECT_EQ(Cells(3, 31, 8), "iNFO.NFO");
  // The small letter belongs to the drawing alone; the stored name must stay unchanged.
  EXPECT_EQ(Nth(1)->Name, "<IMAGES>");
  EXPECT_EQ(Nth(2)->Name, "INFO.NFO");
}

TEST_F(ListWindowTest, DescriptionsGoToTheirColumns) {
  MakeList(3);
  Nth(2)->Description = HeapNew<ShortText<20>>();
  *Nth(2)->Description = "Twenty characters ok";
  Nth(2)->ExtendedDescription = HeapNew<ShortText<35>>();
  *Nth(2)->ExtendedDescription = "the longer one";
  FillMainScreen();
  DrawListWindow();
  EXPECT_EQ(Cells(19, 31, 20), "Twenty characters ok");
  // The text has 14 characters, and the other 24 cells of the column must be wiped.
  EXPECT_EQ(Cells(42, 31, 38), "the longer one" + std::string(24, ' '));
  EXPECT_EQ(Cells(19, 30, 20), std::string(20, ' '));
  // The first text fills its 20 cells exactly, so these neighbours would show one written a column
  // too early or too long.
  EXPECT_EQ(CellChar(18, 31), 'x');
  EXPECT_EQ(CellChar(39, 31), 'x');
  EXPECT_EQ(CellChar(80, 31), 'x');
  FreeDirectoryList();
}

}  // namespace
}  // namespace browser_test
