// Kestrel in a pseudo-terminal, as a user runs it: keys typed in, and what it
// writes read back through a strict model of the terminal.
#include <gtest/gtest.h>

#include <set>

#include "host/terminal/Cp437.h"
#include "host/terminal/ScreenModel.h"
#include "host/terminal/Session.h"
#include "support/SauceMaker.h"
#include "support/PtyRun.h"
#include "support/TempDir.h"

namespace {

using testing_support::ModelCell;
using testing_support::PtyProcess;
using testing_support::ScreenModel;
using testing_support::Patience;
using testing_support::Session;
using testing_support::TempDir;

constexpr char Leave[] = "\x1b[?2026l\x1b[0m\x1b[r\x1b[?7h\x1b[?25h\x1b[?1049l";
std::u32string Glyphs(const std::vector<uint8_t>& codes) {
  std::u32string s;
  for (uint8_t c : codes) s += pc::Cp437ToUnicode(c);
  return s;
}

// The first entry of the list, so that Enter views it at once.
constexpr const char* FirstFile = "0.ANS";

TEST(TerminalPty, EveryCodeOfAViewedFileShowsItsGlyph) {
  // Rows of 32 codes. The few bytes the viewer acts on (BS, LF, CR, 1Ah,
  // ESC) are shown after an ESC, which puts both bytes on the screen; an LF
  // shown so still ends its line.
  std::string file;
  std::vector<std::vector<uint8_t>> rows(1);
  for (int code = 0; code < 256; ++code) {
    if (code == 8 || code == 10 || code == 13 || code == 26 || code == 27) {
      file += '\x1b';
      rows.back().push_back(27);
    }
    file += char(code);
    rows.back().push_back(uint8_t(code));
    if (code == 10) rows.emplace_back();
    if (code % 32 == 31) {
      file += '\n';
      rows.emplace_back();
    }
  }
  rows.pop_back();
  TempDir dir;
  dir.Write(FirstFile, file);
  Session s(dir);
  ASSERT_TRUE(s.WaitForMainScreen()) << s.Model().AllText();
  s.Process().Send("\r");
  ASSERT_TRUE(s.WaitForText(Glyphs(rows.back()))) << s.Model().AllText();
  s.WaitQuiet();

  int column, top;
  ASSERT_TRUE(s.Model().Find(Glyphs(rows[0]), column, top)) << s.Model().AllText();
  EXPECT_EQ(column, 0);
  EXPECT_EQ(top, 12);  // 25 rows in the middle of 50
  for (int r = 0; r < int(rows.size()); ++r) {
    for (std::size_t i = 0; i < rows[std::size_t(r)].size(); ++i) {
      const ModelCell& cell = s.Model().At(int(i), top + r);
      const uint8_t code = rows[std::size_t(r)][i];
      EXPECT_EQ(cell.Glyph, pc::Cp437ToUnicode(code)) << "code " << int(code);
      // Grey on black through the default palette.
      if (cell.Glyph != U' ') {
        EXPECT_EQ(cell.Foreground, 0xAAAAAAu) << "code " << int(code);
      }
      EXPECT_EQ(cell.Background, 0x000000u) << "code " << int(code);
    }
  }
  EXPECT_TRUE(s.Model().Faults.empty()) << s.Faults();
}

// A picture wider than the screen: the terminal shows the 80 columns the
// screen shows, where the viewer has panned them.
TEST(TerminalPty, AWidePictureShowsTheColumnsTheScreenIsPannedTo) {
  std::string art;
  for (int r = 0; r < 5; ++r) art += "left" + std::to_string(r) + std::string(76 - 1, '.') + "MIDDLE" + std::to_string(r) +
                                     std::string(80 - 7 - 6, '-') + "right" + std::to_string(r) + "\r\n";
  testing_support::SauceFields sauce;
  sauce.Title = "wide";
  sauce.TInfo1 = 160;
  TempDir dir;
  dir.Write(FirstFile, testing_support::WithSauce(art, sauce));
  Session s(dir);
  ASSERT_TRUE(s.WaitForMainScreen()) << s.Model().AllText();
  s.Process().Send("\r");
  ASSERT_TRUE(s.WaitForText(U"left4")) << s.Model().AllText();
  int column, top;
  EXPECT_FALSE(s.Model().Find(U"right0", column, top));
  // Ctrl+Right, as xterm sends it: to the right edge.
  s.Process().Send("\x1b[1;5C");
  ASSERT_TRUE(s.WaitForText(U"right4")) << s.Model().AllText();
  s.WaitQuiet();
  ASSERT_TRUE(s.Model().Find(U"right0", column, top)) << s.Model().AllText();
  EXPECT_EQ(column, 80 - 6);
  ASSERT_TRUE(s.Model().Find(U"MIDDLE0", column, top)) << s.Model().AllText();
  EXPECT_EQ(column, 0);
  EXPECT_FALSE(s.Model().Find(U"left0", column, top));
  EXPECT_TRUE(s.Model().Faults.empty()) << s.Faults();
}

TEST(TerminalPty, EscapeSequencesInAViewedFileAreDrawnNeverSent) {
  TempDir dir;
  dir.Write(FirstFile,
            "\x1b]52;c;SGVsbG8=\x07|\x1b[21t|\x1bP$q\"p\x1b\\|\x9b" "6n|\x1b]0;title\x07|\x1b[6n!\x1b[?1049h|\n"
            "second line\n");
  Session s(dir);
  ASSERT_TRUE(s.WaitForMainScreen()) << s.Model().AllText();
  s.Process().Send("\r");
  ASSERT_TRUE(s.WaitForText(U"second line")) << s.Model().AllText();
  s.WaitQuiet();
  // OSC and DCS start with a lone ESC, which the viewer shows with the next
  // byte; the CSI sequences it interprets or ignores.
  EXPECT_TRUE(s.Model().Contains(U"←]52;c;SGVsbG8=•||←P$q\"p←\\|¢6n|←]0;title•|!|")) << s.Model().AllText();
  EXPECT_TRUE(s.Model().OnAlternate);
  EXPECT_TRUE(s.Model().Faults.empty()) << s.Faults();
  const std::string& out = s.Process().Output();
  EXPECT_EQ(out.find("\x1b]"), std::string::npos);
  EXPECT_EQ(out.find("\x1bP"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[21t"), std::string::npos);
  EXPECT_EQ(out.find('\x07'), std::string::npos);
  // The program still runs: its alternate screen was entered once and never left.
  EXPECT_EQ(out.find("\x1b[?1049l"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[?1049h", out.find("\x1b[?1049h") + 1), std::string::npos);
}

TEST(TerminalPty, PaletteFadesAreSeenInTheCellColours) {
  TempDir dir;
  Session s(dir);
  // The colour of the "M" of the status line in every frame that shows it.
  std::vector<uint32_t> seen;
  int column = -1, row = -1;
  s.OnFeed = [&] {
    if (row < 0 && !s.Model().Find(U"Mode: 25 row", column, row)) return;
    const uint32_t colour = s.Model().At(column, row).Foreground;
    if (seen.empty() || seen.back() != colour) seen.push_back(colour);
  };
  ASSERT_TRUE(s.WaitForMainScreen());
  s.WaitQuiet(500);
  ASSERT_GE(seen.size(), 3u) << "no fade seen";
  // On its way from full red back to its grey, the text is seen red-tinted.
  const uint32_t last = seen.back();
  const auto red = [](uint32_t c) { return c >> 16; };
  const auto green = [](uint32_t c) { return (c >> 8) & 0xFF; };
  const auto blue = [](uint32_t c) { return c & 0xFF; };
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](uint32_t c) { return red(c) > green(c) && green(c) == blue(c); }))
      << "no red-tinted frame";
  EXPECT_EQ(red(last), green(last)) << std::hex << last;
  EXPECT_EQ(red(last), blue(last)) << std::hex << last;
  EXPECT_NE(last, 0u);
  EXPECT_TRUE(s.Model().Faults.empty()) << s.Faults();
}

TEST(TerminalPty, KeysArriveInTheirXtermVt220AndConsoleForms) {
  TempDir dir;
  Session s(dir);
  ASSERT_TRUE(s.WaitForMainScreen());
  s.WaitQuiet();
  // F4 toggles the pause setting.
  s.Process().Send("\x1bOS");
  EXPECT_TRUE(s.WaitForText(U"Pause: On ")) << s.Model().AllText();
  s.Process().Send("\x1b[14~");
  EXPECT_TRUE(s.WaitForText(U"Pause: Off"));
  s.Process().Send("\x1b[[D");
  EXPECT_TRUE(s.WaitForText(U"Pause: On "));
  // + turns the modem on at its top speed, - takes 100 off.
  s.Process().Send("+");
  EXPECT_TRUE(s.WaitForText(U"BPS: 57600"));
  s.Process().Send("-");
  EXPECT_TRUE(s.WaitForText(U"BPS: 57500"));
  EXPECT_TRUE(s.Model().Faults.empty()) << s.Faults();
}

void ExpectRestored(Session& s) {
  const std::string& out = s.Process().Output();
  const std::size_t leave = out.rfind(Leave);
  ASSERT_NE(leave, std::string::npos) << "no restore sequence";
  // Nothing of the alternate screen comes after it.
  EXPECT_EQ(out.find("\x1b[?1049h", leave), std::string::npos);
  EXPECT_FALSE(s.Model().OnAlternate);
  EXPECT_TRUE(s.Model().CursorVisible);
  EXPECT_TRUE(s.Model().Autowrap);
  EXPECT_FALSE(s.Model().MarginsSet());
  EXPECT_TRUE(testing_support::SameSettings(s.Process().Settings(), s.Process().InitialSettings()))
      << "the terminal's settings were not given back";
}

TEST(TerminalPty, EscLeavesTheTerminalAsItWasWithTheFinalScreenInIt) {
  TempDir dir;
  Session s(dir);
  ASSERT_TRUE(s.WaitForMainScreen());
  EXPECT_FALSE(testing_support::SameSettings(s.Process().Settings(), s.Process().InitialSettings()))
      << "not in raw mode";
  s.Process().Send("\x1b");
  const int status = s.Process().Wait(Patience);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ExpectRestored(s);
  // The exit screen: the 11-row banner and the rows kept below it.
  const std::string& text = s.Model().NormalText;
  EXPECT_GE(std::count(text.begin(), text.end(), '\n'), 11) << text;
  EXPECT_TRUE(s.Model().Faults.empty()) << s.Faults();
}

TEST(TerminalPty, CtrlCAsksTheProgramToLeaveItsOwnWay) {
  TempDir dir;
  Session s(dir);
  ASSERT_TRUE(s.WaitForMainScreen());
  s.Process().Send("\x03");
  const int status = s.Process().Wait(Patience);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ExpectRestored(s);
  EXPECT_FALSE(s.Model().NormalText.empty());
}

TEST(TerminalPty, SecondCtrlCEndsAtOnceAsAnInterrupt) {
  TempDir dir;
  Session s(dir);
  ASSERT_TRUE(s.WaitForMainScreen());
  s.Process().Send("\x03\x03");
  const int status = s.Process().Wait(Patience);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
  ExpectRestored(s);
}

TEST(TerminalPty, SignalsRestoreTheTerminalAndEndWith128PlusTheSignal) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    TempDir dir;
    Session s(dir);
    ASSERT_TRUE(s.WaitForMainScreen()) << signal;
    ::kill(s.Process().Pid(), signal);
    const int status = s.Process().Wait(Patience);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << signal << " status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    ExpectRestored(s);
  }
}

TEST(TerminalPty, ACrashRestoresTheTerminalBeforeTheProcessDies) {
  TempDir dir;
  Session s(dir);
  ASSERT_TRUE(s.WaitForMainScreen());
  ::kill(s.Process().Pid(), SIGSEGV);
  const int status = s.Process().Wait(Patience);
  // Killed by the signal, or ended by a sanitizer's own handler.
  EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) || (WIFEXITED(status) && WEXITSTATUS(status) != 0))
      << status;
  ExpectRestored(s);
}

bool OnlyHalfBlocks(const ScreenModel& m, int& picture) {
  picture = 0;
  for (int r = 0; r < m.Rows; ++r) {
    for (int c = 0; c < m.Columns; ++c) {
      const char32_t g = m.At(c, r).Glyph;
      if (g == U'\u2580') ++picture;
      else if (g != U' ') return false;
    }
  }
  return true;
}

// Rows of full blocks in four colours by turns: no two neighbouring half
// blocks alike.
std::string ColourBands() {
  std::string file;
  for (int row = 0; row < 60; ++row) file += "\x1b[3" + std::string(1, "1243"[row % 4]) + "m" + std::string(80, '\xdb');
  return file;
}

// F2 twice: from the 25-row text mode to 320x200; Enter views the first file.
void ViewInGraphics(Session& s) {
  ASSERT_TRUE(s.WaitForText(U"Mode: 25 row")) << s.Model().AllText();
  s.WaitQuiet();
  s.Process().Send("\x1bOQ");
  ASSERT_TRUE(s.WaitForText(U"Mode: 50 row")) << s.Model().AllText();
  s.Process().Send("\x1bOQ");
  ASSERT_TRUE(s.WaitForText(U"Mode: 320x200")) << s.Model().AllText();
  s.Process().Send("\r");
}

TEST(TerminalPty, GraphicsModesAreHalfBlocksIn4By3) {
  TempDir dir;
  dir.Write(FirstFile, ColourBands());
  Session s(dir, 40, 12);
  ViewInGraphics(s);
  // Once the picture is up, many cells hold two colours.
  int picture = 0;
  EXPECT_TRUE(s.Process().WaitFor([&] { return OnlyHalfBlocks(s.Model(), picture) && picture > 150; }, Patience))
      << picture << "\n" << s.Model().AllText();
  // 4:3 in 40 x 12: 32 x 12 cells from column 4; the margins are the terminal's own.
  for (int r = 0; r < 12; ++r) {
    EXPECT_EQ(s.Model().At(3, r).Background, testing_support::ModelDefault);
    EXPECT_EQ(s.Model().At(36, r).Background, testing_support::ModelDefault);
    EXPECT_NE(s.Model().At(4, r).Background, testing_support::ModelDefault);
    EXPECT_NE(s.Model().At(35, r).Background, testing_support::ModelDefault);
  }
  EXPECT_TRUE(s.Model().Faults.empty()) << s.Faults();
}

TEST(TerminalPty, ResizingRedrawsAPictureForTheNewSize) {
  TempDir dir;
  dir.Write(FirstFile, ColourBands());
  Session s(dir);
  ViewInGraphics(s);
  int picture = 0;
  ASSERT_TRUE(s.Process().WaitFor([&] { return OnlyHalfBlocks(s.Model(), picture) && picture > 1000; }, Patience))
      << s.Model().AllText();
  s.WaitQuiet();
  s.Model().Resize(40, 12);
  s.Process().Resize(40, 12);
  EXPECT_TRUE(s.Process().WaitFor([&] { return OnlyHalfBlocks(s.Model(), picture) && picture > 150; }, Patience))
      << s.Model().AllText();
  s.WaitQuiet();
  s.Model().Resize(80, 50);
  s.Process().Resize(80, 50);
  EXPECT_TRUE(s.Process().WaitFor([&] { return OnlyHalfBlocks(s.Model(), picture) && picture > 1000; }, Patience))
      << s.Model().AllText();
  // Out of the viewer, the main screen is text again.
  s.Process().Send("\x1b");
  EXPECT_TRUE(s.WaitForText(U"Mode: 320x200")) << s.Model().AllText();
  EXPECT_TRUE(s.Model().Faults.empty()) << s.Faults();
}

}  // namespace
