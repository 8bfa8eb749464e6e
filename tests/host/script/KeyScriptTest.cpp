// Key scripts: parsing, delivery one key per idle, captures and the end of
// a headless run when the script is used up.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/script/KeyScript.h"
#include "platform/Machine.h"
#include "platform/Platform.h"
#include "support/VirtualPc.h"

namespace {

using testing_support::HeadlessConfig;
using testing_support::HeadlessMachine;
using testing_support::HeadlessScript;
using testing_support::ScriptedMachine;
using testing_support::ReadFile;
using testing_support::TempDir;

// Extended keys have character 0 and are known by the scan code alone. A quoted character carries
// both its code and the scan code of the key it sits on, so the capital 'G' still has the plain
// key's 22h. Plus and Minus are names for '+' and '-', and three quotes in a row are the quote
// character itself.
TEST(KeyScriptParse, KeysAndTheirCodes) {
  struct Case {
    const char* Token;
    uint8_t Character, ScanCode;
  };
  const Case cases[] = {
      {"Enter", 0x0D, 0x1C}, {"Esc", 0x1B, 0x01}, {"Up", 0, 0x48},     {"Down", 0, 0x50},
      {"Left", 0, 0x4B},     {"Right", 0, 0x4D},  {"PgUp", 0, 0x49},   {"PgDn", 0, 0x51},
      {"Home", 0, 0x47},     {"End", 0, 0x4F},    {"F1", 0, 0x3B},     {"F8", 0, 0x42},
      {"F10", 0, 0x44},      {"Space", ' ', 0x39}, {"Plus", '+', 0x0D}, {"Minus", '-', 0x0C},
      {"CtrlLeft", 0, 0x73}, {"CtrlRight", 0, 0x74},
      {"'G'", 'G', 0x22},    {"';'", ';', 0x27},  {"' '", ' ', 0x39},  {"'''", '\'', 0x28},
  };
  for (const Case& c : cases) {
    std::vector<pc::KeyToken> tokens;
    ASSERT_EQ(pc::ParseKeyScript(c.Token, tokens), "") << c.Token;
    ASSERT_EQ(tokens.size(), 1u) << c.Token;
    EXPECT_EQ(tokens[0].Type, pc::KeyToken::Key) << c.Token;
    EXPECT_EQ(tokens[0].Character, c.Character) << c.Token;
    EXPECT_EQ(tokens[0].ScanCode, c.ScanCode) << c.Token;
  }
}

// Spaces, tabs and line ends all separate tokens, and those at either end of the script add none.
// The empty script at the end is parsed into a vector that still holds four tokens, so the parser
// must empty its output before it fills it.
TEST(KeyScriptParse, WaitsCapturesAndBlanks) {
  std::vector<pc::KeyToken> tokens;
  ASSERT_EQ(pc::ParseKeyScript("  wait:250\tpng:/tmp/a.png\n screen:out.bin 'x'  ", tokens), "");
  ASSERT_EQ(tokens.size(), 4u);
  EXPECT_EQ(tokens[0].Type, pc::KeyToken::Wait);
  EXPECT_EQ(tokens[0].WaitMs, 250);
  EXPECT_EQ(tokens[1].Type, pc::KeyToken::Png);
  EXPECT_EQ(tokens[1].Path, "/tmp/a.png");
  EXPECT_EQ(tokens[2].Type, pc::KeyToken::Screen);
  EXPECT_EQ(tokens[2].Path, "out.bin");
  EXPECT_EQ(tokens[3].Character, 'x');
  EXPECT_EQ(pc::ParseKeyScript("", tokens), "");
  EXPECT_TRUE(tokens.empty());
}

// Names are case-sensitive, a wait takes only a bounded run of digits, and a capture needs a path.
// One bad token refuses the whole script: "Enter Bogus" leaves no tokens although Enter alone is
// valid, so half a script can never be played.
TEST(KeyScriptParse, BadTokensAreNamed) {
  for (const char* bad : {"Return", "enter", "F11", "F0", "wait:", "wait:x", "wait:-5", "wait:1234567890",
                          "png:", "screen:", "'ab'", "''", "'", "x", "Enter Bogus"}) {
    std::vector<pc::KeyToken> tokens;
    const std::string error = pc::ParseKeyScript(bad, tokens);
    EXPECT_NE(error, "") << bad;
    EXPECT_NE(error.find("bad key script token"), std::string::npos) << error;
    EXPECT_TRUE(tokens.empty());
  }
  std::vector<pc::KeyToken> tokens;
  EXPECT_EQ(pc::ParseKeyScript("Enter Bogus", tokens), "bad key script token \"Bogus\"");
  // Non-ASCII inside quotes is refused too.
  EXPECT_NE(pc::ParseKeyScript("'\x80'", tokens), "");
}

class Script : public ::testing::Test {
 protected:
  // Booted, not run: the script steps at every Idle and ends nothing.
  std::unique_ptr<ScriptedMachine> Boot(const std::string& keys, bool stop = true,
                                        decltype(pc::ScriptSettings::PngCapture) png = nullptr) {
    // A test that passes no capture function keeps whatever HeadlessScript put there; only a given
    // one replaces it.
    pc::ScriptSettings script = HeadlessScript(keys);
    script.StopWhenScriptEnds = stop;
    if (png) script.PngCapture = std::move(png);
    auto m = std::make_unique<ScriptedMachine>(HeadlessConfig(dir), script);
    m->Boot();
    return m;
  }
  // Being a member of the fixture, the directory outlives the machine that a test holds in a local
  // variable.
  TempDir dir;
};

// Two conditions hold back the next key: both bytes of the previous one must have been read, and
// the program must then have found the buffer empty. Even then the key goes in at an Idle, not at
// the poll itself.
TEST_F(Script, OneKeyPerIdleOnceThePreviousWasReadAndTheBufferPolledEmpty) {
  auto m = Boot("Down 'a' Esc", false);
  EXPECT_FALSE(KeyWaiting());
  Idle();
  ASSERT_TRUE(KeyWaiting());
  // However long the program takes, the next key waits for this one.
  for (int i = 0; i < 20; ++i) Idle();
  // Down is read as two bytes, first 0 and then the scan code 50h. The idles between the two reads
  // check that a half-read key still counts as unread.
  EXPECT_EQ(ReadKey(), 0x00);
  for (int i = 0; i < 5; ++i) Idle();
  EXPECT_EQ(ReadKey(), 0x50);
  // Read, but the program has not looked again: nothing new yet.
  Idle();
  Idle();
  // The buffer is looked at through the machine first, because it is the program's own KeyWaiting
  // on the next line that opens the way for 'a'.
  EXPECT_TRUE(m->KeyBufferEmpty());
  EXPECT_FALSE(KeyWaiting());
  EXPECT_FALSE(KeyWaiting()) << "the next key comes at an idle";
  Idle();
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_FALSE(KeyWaiting());
  Idle();
  EXPECT_EQ(ReadKey(), 0x1B);
  // Used up: nothing more, ever.
  for (int i = 0; i < 100; ++i) {
    ASSERT_FALSE(KeyWaiting());
    Idle();
  }
}

// Four extended keys make eight reads. Both bytes of a key are there after the same idle, so the
// idle counts come in pairs: 1, 1, then 2, 2. The limit of 1000 idles only keeps a script that
// delivers nothing from hanging the test.
TEST_F(Script, ALoopThatReadsKeysGetsThemAtSuccessiveIdles) {
  auto m = Boot("Up Down Left Right", false);
  std::vector<int> idlesBefore;
  std::vector<uint8_t> keys;
  int idles = 0;
  while (keys.size() < 8 && idles < 1000) {
    if (KeyWaiting()) {
      keys.push_back(ReadKey());
      idlesBefore.push_back(idles);
    } else {
      Idle();
      ++idles;
    }
  }
  EXPECT_EQ(keys, (std::vector<uint8_t>{0, 0x48, 0, 0x50, 0, 0x4B, 0, 0x4D}));
  EXPECT_EQ(idlesBefore, (std::vector<int>{1, 1, 2, 2, 3, 3, 4, 4}));
}

TEST_F(Script, WaitLetsThatMuchMachineTimePass) {
  auto m = Boot("wait:500 'a' wait:0 'b'", false);
  int64_t lastIdleStart = 0;
  while (!KeyWaiting()) {
    // Taken before each Idle, so after the loop it holds the time at which the idle that delivered
    // the key began. Machine time is in nanoseconds, hence 500 ms times 1000000.
    lastIdleStart = m->Now();
    Idle();
  }
  // The wait ends at an event of its own; the key goes in at the next idle.
  EXPECT_EQ(lastIdleStart, 500 * 1000000);
  EXPECT_EQ(ReadKey(), 'a');
  int idles = 0;
  // The first check finds the buffer empty after 'a', which lets the script go on; the single Idle
  // then runs both wait:0 and 'b'.
  while (!KeyWaiting()) {
    Idle();
    ++idles;
  }
  EXPECT_EQ(ReadKey(), 'b');
  EXPECT_EQ(idles, 1) << "wait:0 and the key come at the same idle";
}

TEST_F(Script, ScreenWritesTheCellsOfTheRowsShown) {
  const auto at25 = dir.Path() / "s25.bin", at50 = dir.Path() / "s50.bin";
  // Nothing idles here before the first ReadKey, so the keys and the first capture arrive while
  // ReadKey itself waits. The second ReadKey finds no key, which lets the 25-row capture run
  // before 'b' is typed, and after the 'A' was stored.
  auto m = Boot("'a' screen:" + at25.string() + " 'b' screen:" + at50.string(), false);
  // The program answers each key by changing the screen.
  EXPECT_EQ(ReadKey(), 'a');
  m->TextMemory()[0] = 'A';
  EXPECT_EQ(ReadKey(), 'b');
  ASSERT_TRUE(std::filesystem::exists(at25));
  SetTextMode(TextMode80x50);
  // The character byte of the last cell in 50 rows: 49 * 160 + 79 * 2 = 7998, with its attribute
  // at 7999. A dump cut off at 25 rows, 4000 bytes, would not reach it.
  m->TextMemory()[7998] = 'Z';
  while (!std::filesystem::exists(at50)) {
    // This check is also the poll that releases the capture after 'b'; without it the loop would
    // not end.
    ASSERT_FALSE(KeyWaiting());
    Idle();
  }
  const std::string s25 = ReadFile(at25), s50 = ReadFile(at50);
  ASSERT_EQ(s25.size(), 4000u);
  ASSERT_EQ(s50.size(), 8000u);
  EXPECT_EQ(s25[0], 'A') << "taken after the program handled the key";
  std::string prompt;
  for (char c : std::string("C:\\>KESTREL")) prompt += {c, '\x07'};
  // A row is 80 cells of two bytes, so 2 * 160 is the start of the third row, where character and
  // attribute 07h alternate.
  EXPECT_EQ(s25.substr(2 * 160, prompt.size()), prompt);
  EXPECT_EQ(s50[7998], 'Z');
  EXPECT_EQ(s50[7999], 0x07);
}

TEST_F(Script, PngCallsTheMonitorsCapture) {
  std::vector<std::string> taken;
  pc::Machine* booted = nullptr;
  auto m = Boot("png:first.png 'x' png:second.png", false, [&](pc::Machine& machine, const std::string& path) {
    // The pointer is set only after Boot returns, so this also fails if a capture is taken during
    // booting.
    EXPECT_EQ(&machine, booted);
    taken.push_back(path);
    // An empty string reports success; any other text would be the error.
    return std::string();
  });
  booted = m.get();
  Idle();
  EXPECT_EQ(taken, std::vector<std::string>{"first.png"});
  EXPECT_EQ(ReadKey(), 'x');
  EXPECT_FALSE(KeyWaiting());
  Idle();
  EXPECT_EQ(taken, (std::vector<std::string>{"first.png", "second.png"}));
}

// Unlike a key or a capture placed directly after a key, a wait starts without a further poll, and
// what follows it then needs none either. The upper bound of 120 ms leaves room for the capture to
// come at the first idle after the wait.
TEST_F(Script, AWaitAfterTheLastKeyRunsThoughTheProgramNeverPollsAgain) {
  // As at the exit: the program reads Esc and then only fades, never asking for a key.
  std::vector<std::pair<std::string, int64_t>> taken;
  auto m = Boot("Esc wait:100 png:later.png", false, [&](pc::Machine& machine, const std::string& path) {
    taken.emplace_back(path, machine.Now());
    return std::string();
  });
  EXPECT_EQ(ReadKey(), 0x1B);
  const int64_t read = m->Now();
  for (int i = 0; i < 200 && taken.empty(); ++i) Idle();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].first, "later.png");
  EXPECT_GE(taken[0].second - read, 100 * 1000000);
  EXPECT_LT(taken[0].second - read, 120 * 1000000);
}

TEST_F(Script, ACaptureAfterAKeyWaitsUntilTheProgramLooksForTheNextKey) {
  // As in the main loop: a key is read, the screen redrawn after a retrace
  // wait, then the keyboard is polled again.
  auto m = Boot("'x' screen:" + (dir.Path() / "after").string(), false);
  EXPECT_EQ(ReadKey(), 'x');
  for (int i = 0; i < 5; ++i) Idle();  // the redraw's retrace waits
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "after"));
  // This poll, finding nothing, tells the script that the program is done with 'x'; the next Idle
  // writes the file.
  EXPECT_FALSE(KeyWaiting());
  Idle();
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "after"));
}

// The program given to Run captures nothing, so its count is kept outside it. It counts bytes
// read, not keys: 'a' gives one and Down two, which makes the 3 expected below.
int KeysSeen = 0;
void ReadKeysForever() {
  for (;;) {
    (void)ReadKey();
    ++KeysSeen;
  }
}

// The script's trailing wait still runs in full before the end is declared, so the clock has
// passed 100 ms by then.
TEST_F(Script, UsedUpWhileWaitingForAKeyEndsTheRunWith125) {
  HeadlessMachine m(dir, "'a' Down wait:100");
  KeysSeen = 0;
  EXPECT_EQ(m.Run(&ReadKeysForever), 125);
  EXPECT_EQ(KeysSeen, 3);
  EXPECT_EQ(m.LastEnd().Message, "key script used up while the program waits for a key");
  EXPECT_GE(m.Now(), 100 * 1000000);
}

// Two seconds of idling with nothing left to type do not end the run; only the ReadKey does. The
// exit code 125 instead of 0 shows that DosExit was not reached.
TEST_F(Script, AnEmptyScriptEndsAtTheFirstWaitForAKey) {
  HeadlessMachine m(dir);
  EXPECT_EQ(m.Run([] {
    testing_support::IdleFor(pc::Machine::Current(), 2000000000);  // busy, not waiting for keys
    (void)ReadKey();
    DosExit(0);
  }),
            125);
  EXPECT_GE(m.Now(), 2000000000);
}

TEST_F(Script, WithoutStopTheProgramKeepsWaiting) {
  pc::ScriptSettings script = HeadlessScript("'a'");
  script.StopWhenScriptEnds = false;
  ScriptedMachine m(HeadlessConfig(dir), script);
  EXPECT_EQ(m.Run([] {
    (void)ReadKey();
    // Exit code 1 would mean that a key came from nowhere; 9 means that 1000 idles passed without
    // one and without the script ending the run.
    for (int i = 0; i < 1000; ++i) {
      if (KeyWaiting()) DosExit(1);
      Idle();
    }
    DosExit(9);
  }),
            9);
}

TEST_F(Script, ABadScriptIsReportedAndNothingRuns) {
  HeadlessMachine m(dir, "Enter Bogus");
  EXPECT_EQ(m.Script().Error(), "bad key script token \"Bogus\"");
  // Static because the lambda captures nothing, and reset on the next line so that a repeated run
  // of the test starts afresh.
  static bool ran = false;
  ran = false;
  EXPECT_EQ(m.Run([] { ran = true; }), 2);
  EXPECT_FALSE(ran);
  EXPECT_EQ(m.LastEnd().Message, "bad key script token \"Bogus\"");
}

// Both ways to fail, a directory that does not exist and no capture function at all, end the run
// with code 1 and a message, so a failed capture is not passed over in silence.
TEST_F(Script, ACaptureThatCannotBeWrittenEndsTheRun) {
  HeadlessMachine m(dir, "screen:" + (dir.Path() / "missing" / "x.bin").string());
  EXPECT_EQ(m.Run([] { ReadKeysForever(); }), 1);
  EXPECT_NE(m.LastEnd().Message.find("cannot write"), std::string::npos);
  pc::ScriptSettings none = HeadlessScript("png:x.png");
  none.PngCapture = nullptr;
  ScriptedMachine n(HeadlessConfig(dir), none);
  EXPECT_EQ(n.Run([] { ReadKeysForever(); }), 1) << "no monitor installed";
  EXPECT_EQ(n.LastEnd().Message, "key script: nothing installed to take png:x.png");
}

}  // namespace
