// Kestrel in terminals of the sizes people use, through the strict terminal
// model: text stays text through a viewport that follows what changes and
// pans by hand; colours keep to what the terminal has; a scroll costs a
// scroll; resizing keeps working.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cctype>
#include <string>
#include <vector>

#include "host/terminal/Session.h"
#include "support/TempDir.h"

namespace {

using testing_support::Patience;
using testing_support::ScreenModel;
using testing_support::Session;
using testing_support::TempDir;

constexpr char32_t MarkUp = U'\u25B2', MarkDown = U'\u25BC';

std::string Lines(int count) {
  std::string file;
  for (int i = 1; i <= count; ++i) file += "Line " + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\r\n";
  return file;
}

// The first file of the list (so Enter views it at once) and more files than
// the list window's 19 rows.
void WriteFiles(const TempDir& dir, const std::string& first) {
  dir.Write("0.ANS", first);
  for (int i = 1; i <= 29; ++i) dir.Write("A" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".ANS", "x");
}

struct Size {
  int Columns, Rows;
};
void PrintTo(const Size& size, std::ostream* os) { *os << size.Columns << "x" << size.Rows; }

class TerminalSizes : public testing::TestWithParam<Size> {};

TEST_P(TerminalSizes, EveryScreenIsTextInView) {
  const Size size = GetParam();
  TempDir dir;
  WriteFiles(dir, Lines(40));
  Session s(dir, size.Columns, size.Rows);
  const auto expectText = [&](std::u32string_view text, const char* screen) {
    EXPECT_TRUE(s.WaitForText(text)) << screen << "\n" << s.Model().AllText();
  };
  const auto key = [&](std::string_view bytes) {
    s.WaitQuiet(200);
    s.Process().Send(bytes);
  };

  // The main screen: the list and the status line.
  expectText(U"Mode: 25 row  Font: Text  Pause: Off", "main");
  expectText(U"0.ANS", "main");
  // A setting key: the status line.
  key("\x1b[18~");  // F7
  expectText(U"QUILL: No ", "setting");
  // The list moved to its end.
  key("\x1b[F");
  expectText(U"A29.ANS", "list moved");
  // The help panel over the list.
  key("\x1bOP");
  expectText(U"F2 · Changes the display mode", "help");
  expectText(U"Esc · Bleed to DOS", "help");
  key(" ");
  EXPECT_TRUE(s.Process().WaitFor([&] { return !s.Model().Contains(U"Bleed to DOS"); }, Patience))
      << s.Model().AllText();
  // The viewer: the rows it drew last, then its top after Home.
  key("\x1b[H");
  expectText(U"0.ANS", "list back at its top");
  key("\r");
  expectText(U"Line 40", "viewer");
  key("\x1b[H");
  expectText(U"Line 01", "viewer at its top");
  key("\x1b");
  expectText(U"Mode: 25 row", "main again");
  key("\x1b");
  const int status = s.Process().Wait(Patience);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(s.Model().OnAlternate);
  EXPECT_TRUE(s.Model().Faults.empty()) << s.Faults();
}

INSTANTIATE_TEST_SUITE_P(Sizes, TerminalSizes,
                         testing::Values(Size{80, 24}, Size{80, 25}, Size{100, 30}, Size{90, 40}, Size{80, 49},
                                         Size{80, 50}, Size{132, 60}),
                         [](const testing::TestParamInfo<Size>& info) {
                           return std::to_string(info.param.Columns) + "x" + std::to_string(info.param.Rows);
                         });

// Every cell of the terminal as it looks: glyph, background and, where a
// glyph shows it, foreground.
std::vector<uint64_t> Snapshot(const ScreenModel& m) {
  std::vector<uint64_t> all;
  for (const testing_support::ModelCell& c : m.Alternate)
    all.push_back(uint64_t(c.Glyph) << 32 ^ c.Background ^ (c.Glyph == U' ' ? 0 : uint64_t(c.Foreground) << 8));
  return all;
}

TEST(TerminalViewportPty, PanningShowsTheHiddenRowsAndTheProgramNeverSeesIt) {
  TempDir dir;
  // 25 rows that fill the viewer's screen without scrolling it.
  const std::string lines = Lines(25);
  WriteFiles(dir, lines.substr(0, lines.size() - 2));
  Session s(dir, 80, 24);
  ASSERT_TRUE(s.WaitForMainScreen()) << s.Model().AllText();
  // The third entry selected, so that an Up reaching the list would show.
  s.WaitQuiet();
  s.Process().Send("\x1b[B");
  s.WaitQuiet();
  s.Process().Send("\x1b[B");
  s.WaitQuiet();
  const std::vector<uint64_t> main = Snapshot(s.Model());
  // The rows at the bottom: the status line last, a mark above.
  EXPECT_EQ(s.Model().Text(23).substr(0, 12), "Mode: 25 row");
  EXPECT_EQ(s.Model().At(79, 0).Glyph, MarkUp);
  EXPECT_NE(s.Model().At(79, 23).Glyph, MarkDown);

  // Alt+PgUp (xterm's form), Alt+Up (as ESC and Up): the logo comes into view.
  s.Process().Send("\x1b[5;3~");
  s.Process().Send("\x1b\x1b[A");
  s.WaitQuiet();
  EXPECT_FALSE(s.Model().Contains(U"Mode: 25 row")) << s.Model().AllText();
  EXPECT_EQ(s.Model().At(79, 23).Glyph, MarkDown);
  EXPECT_EQ(s.Model().At(79, 0).Glyph, MarkUp);
  // Back down: the very same screen, so no key reached the list.
  s.Process().Send("\x1b[6;3~\x1b[6;3~");
  s.WaitQuiet();
  EXPECT_TRUE(Snapshot(s.Model()) == main) << s.Model().AllText();
  EXPECT_TRUE(s.Model().Faults.empty()) << s.Faults();

  // In the viewer: 25 rows drawn, the 24 last in view; Alt+Up shows the first.
  s.Process().Send("\x1b[H");
  s.WaitQuiet();
  s.Process().Send("\r");
  ASSERT_TRUE(s.WaitForText(U"Line 25")) << s.Model().AllText();
  s.WaitQuiet();
  EXPECT_FALSE(s.Model().Contains(U"Line 01"));
  s.Process().Send("\x1b[1;3A");
  ASSERT_TRUE(s.WaitForText(U"Line 01")) << s.Model().AllText();
  EXPECT_EQ(s.Model().Text(0), "Line 01");
  EXPECT_FALSE(s.Model().Contains(U"Line 25"));
  EXPECT_EQ(s.Model().At(79, 23).Glyph, MarkDown);
  EXPECT_TRUE(s.Model().Faults.empty()) << s.Faults();
}

struct Depth {
  const char* Term;
  const char* Colorterm;
  bool TrueColour, Palette256;
};
void PrintTo(const Depth& depth, std::ostream* os) { *os << "TERM=" << depth.Term << " COLORTERM=" << depth.Colorterm; }

class TerminalDepths : public testing::TestWithParam<Depth> {};

TEST_P(TerminalDepths, EverythingWrittenKeepsToTheTerminalsColours) {
  const Depth depth = GetParam();
  TempDir dir;
  WriteFiles(dir, "\x1b[1;33;44mYellow on blue\x1b[0m\r\n");
  Session s(dir, 80, 24, {}, {std::string("TERM=") + depth.Term, std::string("COLORTERM=") + depth.Colorterm});
  ASSERT_TRUE(s.WaitForMainScreen()) << s.Model().AllText();
  s.WaitQuiet();
  s.Process().Send("\r");
  ASSERT_TRUE(s.WaitForText(U"Yellow on blue")) << s.Model().AllText();
  s.WaitQuiet();
  if (!depth.TrueColour && !depth.Palette256) {
    int column, row;
    ASSERT_TRUE(s.Model().Find(U"Yellow", column, row));
    EXPECT_EQ(s.Model().At(column, row).Foreground, testing_support::ModelAnsi(11));
    EXPECT_EQ(s.Model().At(column, row).Background, testing_support::ModelAnsi(4));
  }
  s.Process().Send("\x1b");
  s.WaitQuiet();
  s.Process().Send("\x1b");
  const int status = s.Process().Wait(Patience);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  // The final screen in the shell counts as well.
  EXPECT_FALSE(s.Model().NormalText.empty());
  EXPECT_EQ(s.Model().TrueColourCodes > 0, depth.TrueColour);
  EXPECT_EQ(s.Model().Palette256Codes > 0, depth.Palette256);
  EXPECT_TRUE(s.Model().Faults.empty()) << s.Faults();
}

INSTANTIATE_TEST_SUITE_P(Terms, TerminalDepths,
                         testing::Values(Depth{"linux", "", false, false}, Depth{"vt100", "", false, false},
                                         Depth{"xterm", "", false, false}, Depth{"xterm-256color", "", false, true},
                                         Depth{"xterm-256color", "truecolor", true, false},
                                         Depth{"linux", "24bit", true, false}),
                         [](const testing::TestParamInfo<Depth>& info) {
                           std::string name = info.param.Term;
                           if (*info.param.Colorterm != '\0') name += std::string("_") + info.param.Colorterm;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST(TerminalViewportPty, AOneRowScrollCostsAScrollAndItsNewRow) {
  TempDir dir;
  WriteFiles(dir, Lines(60));
  Session s(dir, 80, 24);
  ASSERT_TRUE(s.WaitForMainScreen()) << s.Model().AllText();
  // The list window: one key at a time down past its last row.
  for (int i = 0; i < 19; ++i) {
    s.WaitQuiet(100);
    s.Process().Send("\x1b[B");
  }
  s.WaitQuiet();
  const auto cost = [&](std::string_view key) {
    const std::size_t before = s.Process().Output().size();
    const int scrolls = s.Model().Scrolls;
    s.Process().Send(key);
    s.WaitQuiet();
    EXPECT_GT(s.Model().Scrolls, scrolls) << "no scroll for " << testing::PrintToString(std::string(key));
    return s.Process().Output().size() - before;
  };
  EXPECT_LT(cost("\x1b[B"), 1024u);
  EXPECT_TRUE(s.Model().Contains(U"A19.ANS")) << s.Model().AllText();

  s.Process().Send("\x1b[H");
  ASSERT_TRUE(s.WaitForText(U"0.ANS"));
  s.WaitQuiet();
  s.Process().Send("\r");
  ASSERT_TRUE(s.WaitForText(U"Line 60")) << s.Model().AllText();
  s.WaitQuiet();
  // Back one row (the viewport turns with it), one more, and on again.
  EXPECT_LT(cost("\x1b[A"), 1024u);
  EXPECT_LT(cost("\x1b[A"), 1024u);
  EXPECT_TRUE(s.Model().Contains(U"Line 35")) << s.Model().AllText();
  EXPECT_LT(cost("\x1b[B"), 1024u);
  EXPECT_TRUE(s.Model().Faults.empty()) << s.Faults();
}

TEST(TerminalViewportPty, ResizingBetweenAllTheSizesKeepsWorking) {
  TempDir dir;
  WriteFiles(dir, Lines(5));
  Session s(dir);
  ASSERT_TRUE(s.WaitForMainScreen());
  for (const Size size : {Size{80, 24}, Size{132, 60}, Size{80, 25}, Size{40, 12}, Size{90, 40}, Size{80, 49},
                          Size{100, 30}, Size{80, 50}, Size{80, 24}}) {
    s.WaitQuiet();
    s.Model().Resize(size.Columns, size.Rows);
    s.Process().Resize(size.Columns, size.Rows);
    EXPECT_TRUE(s.WaitForMainScreen()) << size.Columns << "x" << size.Rows << "\n" << s.Model().AllText();
    s.WaitQuiet();
    int column, row;
    ASSERT_TRUE(s.Model().Find(U"Mode: 25 row", column, row));
    EXPECT_EQ(row, std::max(0, (size.Rows - 50) / 2) + std::min(size.Rows, 50) - 1) << size.Columns << "x" << size.Rows;
    EXPECT_EQ(column, std::max(0, (size.Columns - 80) / 2)) << size.Columns << "x" << size.Rows;
  }
  // And it still takes keys.
  s.Process().Send("\r");
  EXPECT_TRUE(s.WaitForText(U"Line 05")) << s.Model().AllText();
  EXPECT_TRUE(s.Model().Faults.empty()) << s.Faults();
}

}  // namespace
