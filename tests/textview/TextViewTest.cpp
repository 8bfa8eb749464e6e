// The text viewer on the virtual PC: real files on a temporary drive, a key
// script, and what video memory, the DAC and the BIOS show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Machine.h"
#include "platform/Platform.h"
#include "screen/MainScreen.h"
#include "screen/Palette.h"
#include "screen/Settings.h"
#include "shell/Shell.h"
#include "support/ScriptedMachine.h"
#include "support/TempDir.h"
#include "textview/TextView.h"

namespace {

// ---- the call the main loop would make, and the state it finds on return

struct ViewCall {
  bool Pause = false;
  uint8_t ModeIndex = 8;
  uint16_t Bps = 0;
  uint8_t Model = 0;
  bool BackgroundIntensity = false;
};

struct ReturnState {
  uint16_t Mode = 0;
  uint8_t CursorStart = 0;
  bool PaletteRed = false;
  std::size_t HeapBefore = 0, HeapAfter = 0;
};

ViewCall Call;
ReturnState Returned;
// Called as the first key is read, before it is recorded.
std::function<void(pc::Machine&)> AtFirstKeyRead;
bool InViewer = false;

void ViewerProgram() {
  // What the main loop has set up when it launches a viewer.
  VideoSegment = ColourTextSegment;
  Settings = SettingsRecord{};
  Settings.BackgroundIntensity = Call.BackgroundIntensity;
  SetTextMode(TextMode80x50);
  Returned = {};
  Returned.HeapBefore = pc::Machine::Current().HeapUsed();

  InViewer = true;
  ViewText("T.ANS", Call.Pause, Call.ModeIndex, Call.Bps, Call.Model);
  InViewer = false;

  Returned.HeapAfter = pc::Machine::Current().HeapUsed();
  Returned.Mode = GetTextMode();
  Registers r;
  r.AX = 0x0300;
  Int10(r);
  Returned.CursorStart = r.CH();
  Returned.PaletteRed = true;
  for (int i = 0; i < 256; ++i) {
    const uint8_t* e = WorkingPalette + 3 * i;
    if (e[0] != 63 || e[1] != 0 || e[2] != 0) Returned.PaletteRed = false;
  }
}

// ---- what the machine showed

using Screen = std::vector<uint8_t>;

struct KeyRead {
  uint8_t Code;
  int Rows;
  Screen Cells;
  std::vector<uint8_t> Dac;
};

struct Tick {
  int KeysRead;
  uint8_t Sign[10];
};

class Recorder : public pc::Probe {
 public:
  explicit Recorder(pc::Machine& m) : machine(m) {}
  // One record a key: the second read of an extended key only gives its code.
  void OnKeyRead(uint8_t code) override {
    if (Keys.empty() && !afterPrefix && AtFirstKeyRead) AtFirstKeyRead(machine);
    if (afterPrefix) {
      afterPrefix = false;
      Keys.back().Code = code;
      return;
    }
    afterPrefix = code == 0 || code == 0xE0;
    const pc::DisplayState d = machine.Display();
    Keys.push_back({code, d.Rows, Screen(machine.TextMemory(), machine.TextMemory() + 160 * d.Rows),
                    std::vector<uint8_t>(machine.Dac(), machine.Dac() + 768)});
  }
  void OnTimerTick() override {
    Tick t{int(Keys.size()), {}};
    const int rows = machine.Display().Rows;
    std::memcpy(t.Sign, machine.TextMemory() + (rows - 1) * 160 + 74, 10);
    Ticks.push_back(t);
  }
  void OnInt10(uint16_t ax) override {
    if (InViewer) Int10Calls.push_back(ax);
  }

  std::vector<KeyRead> Keys;
  std::vector<Tick> Ticks;
  std::vector<uint16_t> Int10Calls;

 private:
  pc::Machine& machine;
  bool afterPrefix = false;
};

bool IsModeSet(uint16_t ax) { return (ax >> 8) == 0x00 || ax == 0x1112; }

std::string RowText(const Screen& s, int row) {
  std::string text;
  for (int c = 0; c < 80; ++c) text += char(s[std::size_t((row - 1) * 160 + c * 2)]);
  text.erase(text.find_last_not_of(std::string(" \0", 2)) + 1);
  return text;
}

std::string Line(int n) { return "Line " + std::to_string(n); }

std::string Lines(int count) {
  std::string s;
  for (int i = 1; i <= count; ++i) s += Line(i) + "\r\n";
  return s;
}

// Screen rows 1..rows show picture lines top.. (row 61 of a 60-line file is
// the blank row its last LF opened).
void ExpectWindow(const Screen& s, int rows, int top, int lastLine) {
  for (int r = 1; r <= rows; ++r) {
    const int line = top + r - 1;
    EXPECT_EQ(RowText(s, r), line <= lastLine ? Line(line) : "") << "screen row " << r;
  }
}

class TextViewTest : public ::testing::Test {
 protected:
  testing_support::TempDir Dir;

  int Run(const std::string& file, const ViewCall& call, const std::string& keys, Recorder** recorder = nullptr,
          std::size_t heapBytes = pc::MachineConfig{}.HeapBytes) {
    Dir.Write("T.ANS", file);
    Call = call;
    pc::MachineConfig config;
    config.HeapBytes = heapBytes;
    config.Mounts = {{'D', Dir.Str()}};
    config.StartDirectory = Dir.Str();
    probe.reset();
    machine.reset();
    machine = std::make_unique<testing_support::ScriptedMachine>(config, keys);
    probe = std::make_unique<Recorder>(*machine);
    machine->SetProbe(probe.get());
    if (recorder != nullptr) *recorder = probe.get();
    return machine->Run(ViewerProgram);
  }

  std::unique_ptr<testing_support::ScriptedMachine> machine;
  std::unique_ptr<Recorder> probe;
};

// ---- loading, pause and the sign

// The sign's colour at one tick: its attribute, or 0 when the picture shows through.
int SignColour(const Tick& t) { return t.Sign[0] == 'P' ? t.Sign[1] : 0; }

void ExpectSignCycle(const std::vector<Tick>& ticks, int keysRead) {
  std::vector<int> colours;
  for (const Tick& t : ticks)
    if (t.KeysRead == keysRead) colours.push_back(SignColour(t));
  ASSERT_GE(colours.size(), 14u);
  // Two ticks for each step: white, grey, dark grey, gone, dark grey, grey.
  const int cycle[6] = {15, 7, 8, 0, 8, 7};
  for (std::size_t i = 0; i + 1 < colours.size(); ++i) EXPECT_EQ(colours[i], cycle[(i / 2) % 6]) << "tick " << i;
}

TEST_F(TextViewTest, PauseAfterEachScreenfulWithTheSignCycling) {
  Recorder* rec;
  ASSERT_EQ(Run(Lines(60), {.Pause = true}, "wait:1600 Space wait:1600 Space Esc", &rec), 0);
  ASSERT_EQ(rec->Keys.size(), 3u);
  // First pause: line 25 has just ended, lines 1-25 fill the screen, the
  // sign stands in the last row. Second: 24 new lines below the last line
  // of the screen before.
  for (const int pause : {0, 1}) {
    const Screen& s = rec->Keys[std::size_t(pause)].Cells;
    const int top = pause == 0 ? 1 : 25;
    ExpectWindow(s, 24, top, 60);
    EXPECT_EQ(RowText(s, 25).substr(0, 7), Line(top + 24));
  }
  ExpectSignCycle(rec->Ticks, 0);
  ExpectSignCycle(rec->Ticks, 1);
  // Loading ended: the last 25 rows, the last one blank after the final scroll.
  ExpectWindow(rec->Keys[2].Cells, 25, 37, 60);
}

TEST_F(TextViewTest, SignCellsComeBackAfterThePause) {
  // Text under the sign must show again once the key is read.
  std::string file;
  for (int i = 1; i <= 30; ++i) file += std::string(37, '.') + "ABCDE" + std::to_string(i) + "\r\n";
  Recorder* rec;
  ASSERT_EQ(Run(file, {.Pause = true}, "Space Esc", &rec), 0);
  ASSERT_EQ(rec->Keys.size(), 2u);
  const Screen& s = rec->Keys[1].Cells;
  // After line 30: lines 7-30 on rows 1-24 and the blank row 31 below them.
  EXPECT_EQ(RowText(s, 19), std::string(37, '.') + "ABCDE25");
}

TEST_F(TextViewTest, AClearStartsTheScreenfulCountAgain) {
  // Five line ends on the last row after the first pause, then a clear: the
  // next pause comes when the first screenful after the clear is complete.
  for (const uint8_t mode : {uint8_t(8), uint8_t(9)}) {
    const int rows = mode == 8 ? 25 : 50;
    SCOPED_TRACE(rows);
    Recorder* rec;
    ASSERT_EQ(Run(Lines(rows + 5) + "\x1b[2J" + Lines(rows + 5), {.Pause = true, .ModeIndex = mode},
                  "Space Space Esc", &rec),
              0);
    ASSERT_EQ(rec->Keys.size(), 3u);
    for (const std::size_t pause : {0u, 1u}) {
      SCOPED_TRACE(pause);
      const Screen& s = rec->Keys[pause].Cells;
      ExpectWindow(s, rows - 1, 1, rows);
      EXPECT_EQ(RowText(s, rows).substr(0, Line(rows).size()), Line(rows));
    }
    ExpectWindow(rec->Keys[2].Cells, rows, 7, rows + 5);
  }
}

TEST_F(TextViewTest, AnExtendedKeyAtThePauseIsSwallowedWhole) {
  // The pause comes at the file's last line end, so a second byte left
  // behind would reach scroll-back and move the window up.
  Recorder* rec;
  ASSERT_EQ(Run(Lines(25), {.Pause = true}, "Up Esc", &rec), 0);
  ASSERT_EQ(rec->Keys.size(), 2u);
  EXPECT_EQ(rec->Keys[0].Code, 72);
  ExpectWindow(rec->Keys[1].Cells, 25, 2, 25);
}

TEST_F(TextViewTest, ReaderModelNeverPausesAndShowsTheFirstRows) {
  Recorder* rec;
  // Any pause would swallow the Esc, and the script would run out (exit 125).
  ASSERT_EQ(Run(Lines(60), {.Pause = true, .Bps = 300, .Model = 1}, "Esc", &rec), 0);
  ASSERT_EQ(rec->Keys.size(), 1u);
  ExpectWindow(rec->Keys[0].Cells, 25, 1, 60);
}

TEST_F(TextViewTest, EscAtThePauseContinuesLoading) {
  Recorder* rec;
  ASSERT_EQ(Run(Lines(60), {.Pause = true}, "Esc Esc Esc", &rec), 0);
  ASSERT_EQ(rec->Keys.size(), 3u);
  ExpectWindow(rec->Keys[2].Cells, 25, 37, 60);
}

TEST_F(TextViewTest, EscThatComesDuringThePauseStopsLoadingAfterTheNextByte) {
  // A second key typed while the sign blinks waits in the buffer; loading
  // finds it with the first byte after the pause, shows that byte, and
  // stops with the next.
  AtFirstKeyRead = [](pc::Machine& m) { m.PushKey(27, 1); };
  Recorder* rec;
  const int code = Run(Lines(60), {.Pause = true}, "Space Esc", &rec);
  AtFirstKeyRead = nullptr;
  ASSERT_EQ(code, 0);
  // The pause's Space, the Esc that loading read, the scroll-back's Esc.
  ASSERT_EQ(rec->Keys.size(), 3u);
  EXPECT_EQ(rec->Keys[1].Code, 27);
  const Screen& s = rec->Keys[2].Cells;
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(RowText(s, r), Line(r + 1));
  EXPECT_EQ(RowText(s, 25), "L");
}

TEST_F(TextViewTest, EscWhileLoadingShowsWhatWasReadThenScrollBackThenEsc) {
  Recorder* rec;
  // 300 BPS: two bytes a tick, so the 540-byte file takes some 15 s to load.
  ASSERT_EQ(Run(Lines(60), {.Bps = 300}, "wait:2000 Esc Home PgDn Esc", &rec), 0);
  ASSERT_EQ(rec->Keys.size(), 4u);
  const Screen& s = rec->Keys[1].Cells;
  int loaded = 0;
  while (loaded < 25 && RowText(s, loaded + 1) == Line(loaded + 1)) ++loaded;
  EXPECT_GT(loaded, 3);
  EXPECT_LT(loaded, 20);
  // A line can be cut where loading stopped; every row below it is empty.
  for (int r = loaded + 2; r <= 25; ++r) EXPECT_EQ(RowText(s, r), "") << r;
  // Home redraws the same rows from the list.
  for (int r = 1; r <= loaded; ++r) EXPECT_EQ(RowText(rec->Keys[2].Cells, r), Line(r));
  EXPECT_EQ(RowText(rec->Keys[3].Cells, loaded + 3), "");
}

// ---- scroll-back

TEST_F(TextViewTest, ScrollBackKeys) {
  Recorder* rec;
  ASSERT_EQ(Run(Lines(60), {}, "Down PgUp Home Down Up Up End Down PgUp PgDn Esc", &rec), 0);
  ASSERT_EQ(rec->Keys.size(), 11u);
  // Each key read shows what the key before it left.
  const int tops[] = {37, 37, 12, 1, 2, 1, 1, 37, 37, 12, 37};
  for (std::size_t i = 0; i < rec->Keys.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectWindow(rec->Keys[i].Cells, 25, tops[i], 60);
  }
}

TEST_F(TextViewTest, PlainLettersActLikeTheExtendedKeys) {
  Recorder* rec;
  ASSERT_EQ(Run(Lines(60), {}, "'I' 'G' 'P' 'H' 'Q' 'O' Enter", &rec), 0);
  const int tops[] = {37, 12, 1, 2, 1, 26, 37};
  ASSERT_EQ(rec->Keys.size(), 7u);
  for (std::size_t i = 0; i < rec->Keys.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectWindow(rec->Keys[i].Cells, 25, tops[i], 60);
  }
}

TEST_F(TextViewTest, LastRowAfterAScrollIsZeroOnScreenAndSpacesInTheList) {
  Recorder* rec;
  ASSERT_EQ(Run(Lines(60), {}, "End Esc", &rec), 0);
  ASSERT_EQ(rec->Keys.size(), 2u);
  const Screen& scrolled = rec->Keys[0].Cells;
  const Screen& redrawn = rec->Keys[1].Cells;
  for (int c = 0; c < 80; ++c) {
    EXPECT_EQ(scrolled[24 * 160 + c * 2], 0);
    EXPECT_EQ(scrolled[24 * 160 + c * 2 + 1], 0);
    EXPECT_EQ(redrawn[24 * 160 + c * 2], ' ');
    EXPECT_EQ(redrawn[24 * 160 + c * 2 + 1], 0);
  }
}

TEST_F(TextViewTest, FileShorterThanTheScreen) {
  Recorder* rec;
  ASSERT_EQ(Run(Lines(3), {}, "Down Up PgDn PgUp End Esc", &rec), 0);
  ASSERT_EQ(rec->Keys.size(), 6u);
  for (const KeyRead& k : rec->Keys) ExpectWindow(k.Cells, 25, 1, 3);
  // Until a redraw the blank cells keep the start clear's grey on black;
  // PgDn redraws from the list, whose blank rows have attribute 0.
  EXPECT_EQ(rec->Keys[2].Cells[10 * 160 + 1], 0x07);
  EXPECT_EQ(rec->Keys[3].Cells[10 * 160 + 1], 0x00);
}

TEST_F(TextViewTest, PgUpAtTheTopStillRedraws) {
  Recorder* rec;
  ASSERT_EQ(Run(Lines(3), {}, "Up PgUp Esc", &rec), 0);
  ASSERT_EQ(rec->Keys.size(), 3u);
  EXPECT_EQ(rec->Keys[1].Cells[10 * 160 + 1], 0x07);  // Up moved nothing and drew nothing
  EXPECT_EQ(rec->Keys[2].Cells[10 * 160 + 1], 0x00);  // PgUp redrew
}

TEST_F(TextViewTest, EmptyFileShowsABlankScreen) {
  Recorder* rec;
  ASSERT_EQ(Run("", {}, "Down Home Esc", &rec), 0);
  for (const KeyRead& k : rec->Keys) ExpectWindow(k.Cells, 25, 1, 0);
  EXPECT_EQ(rec->Keys[0].Cells[1], 0x07);
}

// ---- clear screen

TEST_F(TextViewTest, ClearDropsTheScrollBackAndClearsToTheCurrentColours) {
  Recorder* rec;
  ASSERT_EQ(Run(Lines(40) + "\x1b[44m\x1b[2Jafter\r\n", {}, "Home End Esc", &rec), 0);
  ASSERT_EQ(rec->Keys.size(), 3u);
  const Screen& cleared = rec->Keys[0].Cells;
  EXPECT_EQ(RowText(cleared, 1), "after");
  EXPECT_EQ(cleared[1], 0x17);
  EXPECT_EQ(cleared[10 * 160], ' ');
  EXPECT_EQ(cleared[10 * 160 + 1], 0x17);  // the BIOS clear, in blue
  // Home: the lines before the clear are gone; the rows are blank with attribute 0.
  const Screen& home = rec->Keys[1].Cells;
  EXPECT_EQ(RowText(home, 1), "after");
  for (int r = 2; r <= 25; ++r) EXPECT_EQ(RowText(home, r), "");
  EXPECT_EQ(home[10 * 160 + 1], 0x00);
  EXPECT_EQ(RowText(rec->Keys[2].Cells, 1), "after");
}

// ---- attributes

TEST_F(TextViewTest, CellsCarryColoursAndBlink) {
  Recorder* rec;
  ASSERT_EQ(Run("\x1b[1;33;44;5mX\x1b[0;7mY", {}, "Esc", &rec), 0);
  const Screen& s = rec->Keys[0].Cells;
  EXPECT_EQ(s[0], 'X');
  EXPECT_EQ(s[1], 0x9E);  // 14 + 16 + 128
  EXPECT_EQ(s[2], 'Y');
  EXPECT_EQ(s[3], 0x70);
}

// ---- modes and return

TEST_F(TextViewTest, TwentyFiveRowViewerSetsAndRestoresTheMode) {
  Recorder* rec;
  ASSERT_EQ(Run(Lines(5), {.BackgroundIntensity = true}, "Esc", &rec), 0);
  EXPECT_EQ(rec->Keys[0].Rows, 25);
  int modeSets = 0;
  for (const uint16_t ax : rec->Int10Calls) modeSets += IsModeSet(ax);
  EXPECT_GE(modeSets, 2);  // to 80x25 and back
  EXPECT_EQ(Returned.Mode, TextMode80x50);
  EXPECT_EQ(machine->Display().Rows, 50);
  EXPECT_FALSE(machine->Display().BlinkEnabled);
}

TEST_F(TextViewTest, FiftyRowViewerLeavesTheMode) {
  Recorder* rec;
  ASSERT_EQ(Run(Lines(60), {.ModeIndex = 9}, "Home Esc", &rec), 0);
  EXPECT_EQ(rec->Keys[0].Rows, 50);
  ExpectWindow(rec->Keys[0].Cells, 50, 12, 60);
  ExpectWindow(rec->Keys[1].Cells, 50, 1, 60);
  int modeSets = 0;
  for (const uint16_t ax : rec->Int10Calls) modeSets += IsModeSet(ax);
  EXPECT_EQ(modeSets, 0);
  EXPECT_EQ(Returned.Mode, TextMode80x50);
  EXPECT_TRUE(machine->Display().BlinkEnabled);
}

TEST_F(TextViewTest, ReturnStateIsWhatTheMainLoopReliesOn) {
  for (const bool bright : {false, true}) {
    for (const uint8_t mode : {uint8_t(8), uint8_t(9)}) {
      SCOPED_TRACE(std::to_string(bright) + " " + std::to_string(mode));
      ASSERT_EQ(Run(Lines(200), {.ModeIndex = mode, .BackgroundIntensity = bright}, "PgUp Esc"), 0);
      EXPECT_EQ(Returned.Mode, TextMode80x50);
      EXPECT_EQ(machine->Display().BlinkEnabled, !bright);
      EXPECT_GE(Returned.CursorStart, 32);  // hidden
      EXPECT_TRUE(Returned.PaletteRed);
      EXPECT_EQ(Returned.HeapAfter, Returned.HeapBefore);  // rows and buffer freed
    }
  }
}

// ---- an exhausted heap

// The row count at which the heap runs out is part of the behaviour: the
// budget is charged per row, whatever the heap takes from the host. The
// screen shows the last line read before the row that could not be had.
struct HeapCase {
  const char* Name;
  std::size_t Budget;
  std::string File;
  const char* Message;  // what the run-time error says after "heap overflow: "
  int LastLine;         // on the last screen row; 0: nothing loaded
};

TEST_F(TextViewTest, AnExhaustedHeapEndsWith203AtTheSameRowForEachBudget) {
  const HeapCase cases[] = {
      {"NoRoomForTheBuffer", 64512 + 25 * 176 - 1, Lines(5000), "64512 bytes requested, 4400 of 68911 in use", 0},
      // The buffer, the 25 rows of the screen and 176 appended rows of 176 bytes.
      {"SmallBudget", 100000, Lines(5000), "176 bytes requested, 99888 of 100000 in use", 201},
      {"LargerBudget", 1000000, Lines(20000), "176 bytes requested, 999952 of 1000000 in use", 5315},
      // The rows before the clear are given back: the count starts again.
      {"AClearGivesItsRowsBack", 100000, Lines(150) + "\x1b[2J" + Lines(5000),
       "176 bytes requested, 99888 of 100000 in use", 201},
  };
  for (const HeapCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_EQ(Run(c.File, {}, "Esc", nullptr, c.Budget), 203);
    const std::string& message = machine->LastEnd().Message;
    const std::string prefix = "Runtime error 203\nheap overflow: ";
    ASSERT_EQ(message.rfind(prefix, 0), 0u) << message;
    EXPECT_EQ(message.substr(prefix.size()), c.Message);
    const Screen s(machine->TextMemory(), machine->TextMemory() + 25 * 160);
    EXPECT_EQ(RowText(s, 25), c.LastLine == 0 ? "" : Line(c.LastLine));
  }
}

// ---- launched from the main loop

TEST_F(TextViewTest, MainLoopLaunchesTheViewerAndFadesBack) {
  Dir.Write("0.ANS", "\x1b[1;31mHello\r\n");  // sorts first in the list
  for (const int rows : {25, 50}) {
    SCOPED_TRACE(rows);
    pc::MachineConfig config;
    config.Mounts = {{'D', Dir.Str()}};
    config.StartDirectory = Dir.Str();
    // F2 turns "25 row " into "50 row "; Space does nothing but show the screen.
    const std::size_t first = rows == 25 ? 0 : 1;
    testing_support::ScriptedMachine m(config, std::string(rows == 25 ? "" : "F2 ") + "Space Enter Esc Esc");
    Recorder rec(m);
    m.SetProbe(&rec);
    ASSERT_EQ(m.Run(KestrelMain), 0);
    ASSERT_EQ(rec.Keys.size(), first + 4);
    // In the viewer: the file's text on a screen of that many rows.
    const KeyRead& viewer = rec.Keys[first + 2];
    EXPECT_EQ(viewer.Rows, rows);
    EXPECT_EQ(RowText(viewer.Cells, 1), "Hello");
    EXPECT_EQ(viewer.Cells[1], 0x0C);
    // Back on the main screen as it was, selection included, faded back in.
    const KeyRead& before = rec.Keys[first + 1];
    const KeyRead& after = rec.Keys[first + 3];
    EXPECT_EQ(after.Rows, 50);
    EXPECT_TRUE(after.Cells == before.Cells);
    EXPECT_TRUE(after.Dac == before.Dac);
    EXPECT_TRUE(std::equal(after.Dac.begin(), after.Dac.end(), SavedPalette));
  }
}

}  // namespace
