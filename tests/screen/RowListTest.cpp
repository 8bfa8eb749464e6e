// The viewers' row list: creating, appending, moving the window, freeing,
// on the program's heap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Machine.h"
#include "screen/RowList.h"

namespace {

// Builds row lists on the heap of an emulated machine and checks their links, their window and
// their heap use. A table case says how many rows to create and append and how to move the window;
// the test replays it, walks the chain from Head, turns the window pointers into positions and
// frees the list. The last test appends until the heap runs out and counts the rows linked by
// then.
struct TestRow : RowLinks<TestRow> {
  int Mark = 7;  // what a fresh row holds
};

// The rows from Head, checking the links both ways.
std::vector<const TestRow*> Walk(const RowList<TestRow>& list) {
  std::vector<const TestRow*> rows;
  const TestRow* prev = nullptr;
  for (const TestRow* r = list.Head; r != nullptr; r = r->Next) {
    EXPECT_EQ(r->Prev, prev);
    rows.push_back(r);
    prev = r;
  }
  return rows;
}

// Counts from 1 and gives 0 for a row that is not in the list, so a null or stray window pointer
// matches no expected position.
int Position(const std::vector<const TestRow*>& rows, const TestRow* row) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i] == row) return int(i) + 1;
  return 0;
}

struct Case {
  const char* Name;
  int Create;
  int Appends;
  std::string Moves;  // D, U: one row; S, E: to the start or the end, Span rows
  int Span;
  int Length, Top, Bottom;  // rows counted from 1
  std::string Moved;        // what each D and U answered
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

// In UpAndDownAgain, 25 rows and 5 appends put the window on rows 6 to 30; U, U and D take its top
// to 5, 4 and back to 5, so it ends at 29. A span counts both ends: the last 20 of 60 rows start
// at 41.
const Case Cases[] = {
    {"OneRow", 1, 0, "", 0, 1, 1, 1, ""},
    {"FiftyRowsAllInTheWindow", 50, 0, "", 0, 50, 1, 50, ""},
    {"AppendSlidesTheWindowDown", 50, 3, "", 0, 53, 4, 53, ""},
    {"AppendToAOneRowWindow", 1, 2, "", 0, 3, 3, 3, ""},
    {"DownAtTheTailMovesNothing", 25, 5, "D", 0, 30, 6, 30, "0"},
    {"UpAndDownAgain", 25, 5, "UUD", 0, 30, 5, 29, "111"},
    {"UpStopsAtTheHead", 25, 2, "UUU", 0, 27, 1, 25, "110"},
    {"UpOnAListOfOneWindow", 25, 0, "UD", 0, 25, 1, 25, "00"},
    {"StartKeepsTheSpan", 25, 100, "S", 25, 125, 1, 25, ""},
    {"EndAfterStart", 25, 100, "SE", 25, 125, 101, 125, ""},
    {"DownFromTheStart", 25, 100, "SDD", 25, 125, 3, 27, "11"},
    {"ASpanLongerThanTheListIsTheList", 50, 0, "ES", 200, 50, 1, 50, ""},
    {"EndWithAShorterSpan", 50, 10, "E", 20, 60, 41, 60, ""},
};

class RowListTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { machine.Boot(); }
  pc::Machine machine;
};

TEST_P(RowListTest, RowsLinksAndWindow) {
  const Case& c = GetParam();
  const std::size_t before = machine.HeapUsed();
  RowList<TestRow> list;
  list.Create(c.Create);
  for (int i = 0; i < c.Appends; ++i) {
    TestRow* row = list.Append();
    // Holds because the moves come after the appends, so the window still ends at the tail here.
    EXPECT_EQ(row, list.WindowBottom);
  }
  std::string moved;
  for (char m : c.Moves) {
    if (m == 'D') moved += list.WindowDown() ? '1' : '0';
    if (m == 'U') moved += list.WindowUp() ? '1' : '0';
    if (m == 'S') list.WindowToStart(c.Span);
    if (m == 'E') list.WindowToEnd(c.Span);
  }
  const std::vector<const TestRow*> rows = Walk(list);
  ASSERT_EQ(int(rows.size()), c.Length);
  EXPECT_EQ(Position(rows, list.WindowTop), c.Top);
  EXPECT_EQ(Position(rows, list.WindowBottom), c.Bottom);
  EXPECT_EQ(moved, c.Moved);
  for (const TestRow* r : rows) EXPECT_EQ(r->Mark, 7);
  EXPECT_EQ(machine.HeapUsed() - before, rows.size() * sizeof(TestRow));

  list.Free();
  EXPECT_EQ(list.Head, nullptr);
  EXPECT_EQ(list.WindowTop, nullptr);
  EXPECT_EQ(list.WindowBottom, nullptr);
  EXPECT_EQ(machine.HeapUsed(), before) << "every row back to the heap";
}

INSTANTIATE_TEST_SUITE_P(Cases, RowListTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.Name); });

// A row that the heap cannot give ends the program; nothing is linked for it.
RowList<TestRow> Exhausted;

TEST(RowListHeap, AnExhaustedHeapIsRunTimeError203) {
  pc::MachineConfig config;
  // Room for ten and a half rows: Create takes four, six appends fit, and the request for an
  // eleventh ends the program from inside the endless loop.
  config.HeapBytes = 10 * sizeof(TestRow) + sizeof(TestRow) / 2;
  pc::Machine machine(config);
  // Drops links into the heap of an earlier machine when the test is run again in one process.
  Exhausted = {};
  EXPECT_EQ(machine.Run([] {
    Exhausted.Create(4);
    for (;;) Exhausted.Append();
  }),
            203);
  int length = 0;
  for (const TestRow* r = Exhausted.Head; r != nullptr; r = r->Next) ++length;
  EXPECT_EQ(length, 10);
}

}  // namespace
