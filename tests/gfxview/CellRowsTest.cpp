/*
 * Checks a doubly linked list of cell rows that starts with fifty blank rows and keeps a fifty-row
 * window at its end as rows are appended. The rows live on the virtual machine's heap, so a
 * machine has to be booted first, and its count of used bytes shows whether freeing gives
 * everything back. The last test runs a program on a deliberately small heap to see how an append
 * fails.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gfxview/CellRows.h"
#include "platform/Machine.h"
#include "platform/Platform.h"

namespace {

// The rows from the head, checking the links both ways.
std::vector<const CellRow*> Walk(const CellRowList& list) {
  std::vector<const CellRow*> rows;
  const CellRow* prev = nullptr;
  for (const CellRow* r = list.Head; r != nullptr; r = r->Next) {
    EXPECT_EQ(r->Prev, prev);
    rows.push_back(r);
    prev = r;
  }
  return rows;
}

// Blank means a space with both colours 0, not the usual grey on black.
bool Blank(const CellRow& row) {
  for (const CellEntry& c : row.Cells)
    if (c.Character != 32 || c.Foreground != 0 || c.Background != 0) return false;
  return true;
}

class CellRowsTest : public ::testing::Test {
 protected:
  void SetUp() override { machine.Boot(); }
  pc::Machine machine;
  CellRowList list;
};

TEST_F(CellRowsTest, CreateGivesFiftyBlankRows) {
  const std::size_t before = machine.HeapUsed();
  CreateCellRows(list);
  const std::vector<const CellRow*> rows = Walk(list);
  ASSERT_EQ(rows.size(), 50u);
  EXPECT_EQ(list.WindowTop, list.Head);
  EXPECT_EQ(list.WindowBottom, rows.back());
  EXPECT_EQ(list.WindowBottom->Next, nullptr);
  for (const CellRow* r : rows) EXPECT_TRUE(Blank(*r));
  // The heap grows by exactly the size of the rows, with nothing added per block.
  EXPECT_EQ(machine.HeapUsed() - before, 50 * sizeof(CellRow));
  FreeCellRows(list);
}

TEST_F(CellRowsTest, AppendKeepsAWindowOfFiftyRows) {
  CreateCellRows(list);
  const CellRow* first = list.Head;
  const CellRow* fiftieth = list.WindowBottom;
  CellRow* current = AppendCellRow(list);
  std::vector<const CellRow*> rows = Walk(list);
  ASSERT_EQ(rows.size(), 51u);
  // The window moves down by one row, to rows 2 to 51, while Head stays on the first row.
  EXPECT_EQ(list.WindowTop, rows[1]);
  EXPECT_EQ(list.WindowBottom, rows[50]);
  EXPECT_EQ(current, list.WindowBottom);
  EXPECT_EQ(current->Prev, fiftieth);
  EXPECT_EQ(list.Head, first);
  EXPECT_TRUE(Blank(*current));

  // Starts at 2 because one row was appended above: 50 + 120 gives 170 rows.
  for (int k = 2; k <= 120; ++k) AppendCellRow(list);
  rows = Walk(list);
  ASSERT_EQ(rows.size(), 170u);
  EXPECT_EQ(list.WindowTop, rows[120]);     // row k + 1
  EXPECT_EQ(list.WindowBottom, rows[169]);  // row k + 50
  FreeCellRows(list);
}

TEST_F(CellRowsTest, FreeGivesEveryRowBackAndCreateStartsAfresh) {
  const std::size_t before = machine.HeapUsed();
  CreateCellRows(list);
  for (int k = 0; k < 333; ++k) AppendCellRow(list);
  // Marks a cell, so that a new row reusing this memory without being blanked would be noticed
  // below.
  list.Head->Cells[0] = {65, 7, 1};
  FreeCellRows(list);
  EXPECT_EQ(list.Head, nullptr);
  EXPECT_EQ(machine.HeapUsed(), before);

  CreateCellRows(list);
  const std::vector<const CellRow*> rows = Walk(list);
  ASSERT_EQ(rows.size(), 50u);
  EXPECT_EQ(list.WindowTop, list.Head);
  for (const CellRow* r : rows) EXPECT_TRUE(Blank(*r));
  FreeCellRows(list);
  EXPECT_EQ(machine.HeapUsed(), before);
}

// Globals, because Run takes a function without arguments and the count must outlive the program's
// end.
CellRowList ExhaustedList;
int AppendedBeforeExhaustion = 0;

void AppendUntilTheHeapIsGone() {
  AppendedBeforeExhaustion = 0;
  CreateCellRows(ExhaustedList);
  // The loop has no exit of its own: the append that finds no room ends the program before it is
  // counted.
  for (;;) {
    AppendCellRow(ExhaustedList);
    ++AppendedBeforeExhaustion;
  }
}

TEST(CellRowsHeap, AnExhaustedHeapIsRunTimeError203) {
  pc::MachineConfig config;
  // Room for 60 and a half rows: 50 go to the create and 10 to appends, and the eleventh append
  // finds only half a row left.
  config.HeapBytes = 60 * sizeof(CellRow) + sizeof(CellRow) / 2;
  pc::Machine machine(config);
  EXPECT_EQ(machine.Run(AppendUntilTheHeapIsGone), 203);
  EXPECT_EQ(machine.LastEnd().ExitCode, 203);
  EXPECT_EQ(AppendedBeforeExhaustion, 10);
}

}  // namespace
