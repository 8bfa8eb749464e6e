// The text viewer takes runs of shown bytes whole, remembers the sequences
// it has met and stores cells sixteen at a time. Whatever the art, its rows
// and its screen must hold what the interpreter makes of the same bytes one
// at a time.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Machine.h"
#include "platform/Platform.h"
#include "screen/MainScreen.h"
#include "screen/Settings.h"
#include "support/GridTarget.h"
#include "support/MixedArt.h"
#include "support/ReferenceLoad.h"
#include "support/ScriptedMachine.h"
#include "support/TempDir.h"
#include "textview/TextView.h"

namespace {

using testing_support::GridTarget;

struct Cells {
  std::vector<std::vector<uint8_t>> Rows;  // 160 bytes each, from the head of the list
  std::vector<uint8_t> Screen;             // the window's rows as text memory shows them
  // Where loading left the cursor: rows counted from the head of the list.
  CursorState Cursor;
  std::size_t CurrentRow = 0, SavedRow = 0;
  int Reached = 0;
};

std::size_t IndexOf(const ListRow* wanted) {
  std::size_t i = 0;
  for (const TextRow* row = TextViewer.Rows.Head; row != nullptr && row != wanted; row = row->Next) ++i;
  return i;
}

uint8_t Model = ModelReader;
uint8_t ModeIndex = 8;
std::unique_ptr<GridTarget> Reference;
Cells Viewer;

Cells RowsOfTheViewer() {
  Cells c;
  for (const TextRow* row = TextViewer.Rows.Head; row != nullptr; row = row->Next)
    c.Rows.emplace_back(row->Cells.begin(), row->Cells.end());
  c.Cursor = TextViewer.Target.Cursor;
  c.CurrentRow = IndexOf(c.Cursor.CurrentRow);
  c.SavedRow = IndexOf(c.Cursor.SavedRow);
  c.Reached = TextViewer.Reached;
  return c;
}

// The first key read is the scroll-back's: loading is done.
class AtScrollBack : public pc::Probe {
 public:
  explicit AtScrollBack(pc::Machine& m) : machine(m) {}
  void OnKeyRead(uint8_t) override {
    if (done) return;
    done = true;
    Viewer = RowsOfTheViewer();
    const int rows = machine.Display().Rows;
    Viewer.Screen.assign(machine.TextMemory(), machine.TextMemory() + rows * 160);
  }

 private:
  pc::Machine& machine;
  bool done = false;
};

void Program() {
  VideoSegment = ColourTextSegment;
  Settings = SettingsRecord{};
  SetTextMode(TextMode80x50);
  Reference = std::make_unique<GridTarget>(ModeIndex == 8 ? 25 : 50);
  testing_support::ReferenceLoad(*Reference, "T.ANS");
  if (Model == ModelReader) {
    LoadTextPicture("T.ANS", ModeIndex);
    Viewer = RowsOfTheViewer();
    FreeRows();
  } else {
    ViewText("T.ANS", false, ModeIndex, 0, ModelViewer);
  }
}

uint8_t AttributeOf(const testing_support::GridCell& cell) {
  return uint8_t(cell.Foreground + 16 * cell.Background + (cell.Blink ? 128 : 0));
}

// Every row of the list cell by cell; in the Viewer model the screen too,
// which shows the window's rows, except that a cell never written since
// its row appeared is blank there in the colours it was cleared to.
void ExpectSameCells(const std::string& name) {
  SCOPED_TRACE(name);
  const GridTarget& g = *Reference;
  ASSERT_EQ(g.Fault, "");
  ASSERT_EQ(Viewer.Rows.size(), g.Rows.size());
  int wrong = 0;
  for (std::size_t r = 0; r < g.Rows.size() && wrong < 5; ++r) {
    for (int c = 0; c < 80; ++c) {
      const testing_support::GridCell& cell = g.Rows[r].Cells[std::size_t(c)];
      const uint8_t* got = &Viewer.Rows[r][std::size_t(c) * 2];
      if (got[0] != cell.Character || got[1] != AttributeOf(cell)) {
        ADD_FAILURE() << "row " << r << " column " << c + 1 << ": " << int(got[0]) << "/" << int(got[1])
                      << ", the interpreter's " << int(cell.Character) << "/" << int(AttributeOf(cell));
        if (++wrong == 5) break;
      }
    }
  }
  const CursorState& a = Viewer.Cursor;
  const CursorState& b = g.Cursor;
  EXPECT_EQ(std::size_t(Viewer.Reached), g.Reached);
  EXPECT_EQ(Viewer.CurrentRow, g.Current);
  ASSERT_LT(Viewer.SavedRow, g.Rows.size());
  EXPECT_EQ(&g.Rows[Viewer.SavedRow], b.SavedRow);
  EXPECT_EQ(a.Column, b.Column);
  EXPECT_EQ(a.SavedColumn, b.SavedColumn);
  EXPECT_EQ(int(a.Foreground + 16 * a.Background), int(b.Foreground + 16 * b.Background));
  EXPECT_EQ(a.Blink, b.Blink);
  if (Model != ModelViewer) return;
  const int screenRows = int(Viewer.Screen.size() / 160);
  for (int k = 0; k < screenRows; ++k) {
    const std::size_t r = g.WindowTop + std::size_t(k);
    for (int c = 0; c < 80; ++c) {
      const uint8_t* shown = &Viewer.Screen[std::size_t(k) * 160 + std::size_t(c) * 2];
      const uint8_t* held = &Viewer.Rows[r][std::size_t(c) * 2];
      const bool same = shown[0] == held[0] && shown[1] == held[1];
      const bool blank = held[0] == ' ' && held[1] == 0 && (shown[0] == 0 || shown[0] == ' ');
      EXPECT_TRUE(same || blank) << "screen row " << k + 1 << " column " << c + 1;
    }
  }
}

void Load(const std::string& bytes, uint8_t model, uint8_t modeIndex) {
  testing_support::TempDir dir;
  dir.Write("T.ANS", bytes);
  pc::MachineConfig config;
  config.Mounts = {{'D', dir.Str()}};
  config.StartDirectory = dir.Str();
  // A key before the end of loading would stop it.
  testing_support::ScriptedMachine machine(config, "wait:30000 Esc");
  AtScrollBack probe(machine);
  machine.SetProbe(&probe);
  Model = model;
  ModeIndex = modeIndex;
  Viewer = {};
  ASSERT_EQ(machine.Run(Program), 0) << machine.LastEnd().Message;
}

struct Shape {
  const char* Name;
  std::string Bytes;
};

std::vector<Shape> Shapes() {
  std::vector<Shape> shapes;
  // Past two blocks, so that runs and sequences meet block edges.
  for (uint32_t seed = 1; seed <= 6; ++seed)
    shapes.push_back({"mixed art", testing_support::MixedArt(seed, 140000)});
  std::string plain, colours, cut;
  for (int i = 0; i < 2000; ++i) plain += std::string(std::size_t(i % 97), char('A' + i % 26)) + "\r\n";
  for (int i = 0; i < 20000; ++i) colours += "\x1b[" + std::to_string(30 + i % 8) + ";" + std::to_string(40 + i % 7) + "m\xdb";
  // Saves and restores with rows scrolling in between, some far enough to
  // take the saved row away; moves up and down by counts that stop at the
  // window's edges, 0 and none among them; the odd clear.
  std::string moves;
  for (int i = 0; i < 3000; ++i) {
    moves += "\x1b[s" + std::string(std::size_t(i % 7), char('a' + i % 26)) + std::string(std::size_t(i % 61), '\n');
    moves += "\x1b[uR\x1b[" + std::to_string(i % 70) + (i % 2 != 0 ? "A" : "B") + "M";
    moves += "\x1b[" + std::to_string(1 + i % 55) + ";" + std::to_string(1 + i % 80) + "HP";
    moves += i % 5 == 0 ? "\x1b[A\x1b[0B" : i % 5 == 1 ? "\x1b[B\x1b[0A" : "";
    if (i % 97 == 0) moves += "\x1b[2J\x1b[u";
  }
  shapes.push_back({"long plain lines", plain});
  shapes.push_back({"saves, restores and row moves across scrolls", moves});
  shapes.push_back({"a colour before every cell", colours});
  // The furthest row reached is the last move's, with nothing written there.
  shapes.push_back({"moves down at the end", "ab\x1b[s\r\n\r\nc\x1b[u\x1b[5B\x1b[3A\x1b[7B\x1b[1;44m"});
  shapes.push_back({"a sequence cut by the end", std::string(70, 'x') + "\x1b[1;3"});
  shapes.push_back({"a run cut by a 1Ah", std::string(70, 'x') + "\x1a" + std::string(30, 'y')});
  shapes.push_back({"an ESC as the last byte", std::string(100, 'x') + "\x1b"});
  // A private mode met before, its final byte the first block's last: the
  // block read after it lies over that byte, with a J where it stood.
  {
    const std::string mode = "\x1b[123456?";
    std::string edge = mode + "l";
    while (edge.size() < BlockSize - mode.size()) edge += std::string(std::size_t(61 + edge.size() % 17), 'e') + "\r\n";
    edge.resize(BlockSize - mode.size(), 'e');
    edge += mode + "lZ";
    while (edge.size() < 2 * BlockSize) edge += std::string(std::size_t(53 + edge.size() % 23), 'f') + "\r\n";
    edge[2 * BlockSize - 1] = 'J';
    edge += "gh";
    shapes.push_back({"a remembered private mode that ends a block", edge});
  }
  return shapes;
}

TEST(SameCells, TheReaderModelsRowsAreTheInterpretersCells) {
  for (const Shape& s : Shapes()) {
    for (const uint8_t mode : {uint8_t(8), uint8_t(9)}) {
      Load(s.Bytes, ModelReader, mode);
      ExpectSameCells(std::string(s.Name) + (mode == 8 ? ", 25 rows" : ", 50 rows"));
    }
  }
}

TEST(SameCells, TheViewerModelsRowsAndScreenAreTheInterpretersCells) {
  for (const Shape& s : Shapes()) {
    Load(s.Bytes, ModelViewer, 8);
    ExpectSameCells(s.Name);
  }
}

}  // namespace
