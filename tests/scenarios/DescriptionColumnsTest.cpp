// The list window's description columns in whole runs: a folder where no
// file carries a record and no name is an alias shows the main screen cell
// for cell as the window did before it had descriptions, and F7 blanks the
// extended column.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenarios/KestrelRun.h"
#include "shell/screens/Screens.h"
#include "support/SauceMaker.h"

namespace {

using namespace kestrel_run;
using testing_support::SauceFields;
using testing_support::WithSauce;

// The main screen as the window drew it with no descriptions at all: the art,
// the bar with the name from column 3 (capital I as small i), blank
// description columns on every entry's row, only the bar wiped past the end.
Screen WithoutDescriptions(const std::vector<std::string>& names, int top, int selected, bool quillOff) {
  Screen s(MainScreenArt, MainScreenArt + ScreenBytesShown);
  const auto put = [&](int column, int row, const std::string& text, uint8_t attr) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      s[std::size_t(Offset(column + int(i), row))] = uint8_t(text[i] == 'I' ? 'i' : text[i]);
      s[std::size_t(Offset(column + int(i), row) + 1)] = attr;
    }
  };
  for (int r = 0; r < 19; ++r) {
    const int entry = top + r;
    const int row = 30 + r;
    if (entry > int(names.size())) {
      put(2, row, std::string(14, ' '), 0x0F);
      continue;
    }
    const uint8_t bar = entry == selected ? 0x3F : 0x0F;
    put(2, row, std::string(14, ' '), bar);
    put(3, row, names[std::size_t(entry - 1)], bar);
    put(19, row, std::string(20, ' '), 0x0F);
    put(42, row, std::string(38, ' '), 0x0F);
  }
  if (quillOff) put(74, 50, "No ", 0x0F);
  return s;
}

TEST(DescriptionColumns, AFolderWithoutRecordsOrAliasesLooksAsBefore) {
  Drive setup;
  SauceFields record;
  record.Title = "A title";
  const std::string sauce = testing_support::SauceBytes(record);
  setup.Dir.MakeDir("ART");
  setup.Dir.Write("A.ANS", "x");
  setup.Dir.Write("B.ANS", sauce.substr(1));          // one byte short of a record
  setup.Dir.Write("C.ANS", "art\x1A" + sauce + "\r\n");  // a record, but not at the end
  setup.Dir.Write("D~1.ANS", "x");                     // a "~" of its own, no alias
  setup.Dir.Write("E.ANS", "art\x1ASAUCE00" + std::string(121, ' '));
  setup.Dir.Write("lower.ans", "x");
  std::vector<std::string> names = {"<ART>", "A.ANS", "B.ANS", "C.ANS", "D~1.ANS", "E.ANS"};
  for (int i = 10; i < 35; ++i) {
    setup.Dir.Write("F" + std::to_string(i) + ".ANS", "x");
    names.push_back("F" + std::to_string(i) + ".ANS");
  }
  names.insert(names.end(), {"LOWER.ANS", "[C:]", "[D:]"});

  ScriptedMachine m(setup.Config(), "Down PgDn End F7 Home Esc");
  Recorder rec(m);
  ASSERT_EQ(RunKestrel(m), 0) << m.LastEnd().Message;
  ASSERT_EQ(rec.Keys.size(), 6u);
  struct Moment {
    int Top, Selected;
    bool QuillOff;
  };
  const Moment moments[] = {{1, 1, false}, {1, 2, false}, {16, 17, false}, {16, 34, false}, {16, 34, true}, {1, 1, true}};
  for (std::size_t k = 0; k < 6; ++k) {
    SCOPED_TRACE("key " + std::to_string(k));
    const Screen expected = WithoutDescriptions(names, moments[k].Top, moments[k].Selected, moments[k].QuillOff);
    const Screen& shown = rec.Keys[k].Shown;
    for (int row = 1; row <= 50; ++row) {
      EXPECT_TRUE(SameRows(shown, expected, row, row))
          << "row " << row << ": \"" << TextAt(shown, 1, row, 80) << "\" for \"" << TextAt(expected, 1, row, 80)
          << "\"";
    }
  }
}

TEST(DescriptionColumns, F7BlanksTheExtendedColumnAndBringsItBack) {
  Drive setup;
  SauceFields record;
  record.Title = "Kestrel at dawn";
  record.Author = "mortis";
  setup.Dir.Write("DAWN.ANS", WithSauce("art", record));
  setup.Dir.Write("the long night.ans", "x");
  ScriptedMachine m(setup.Config(), "F7 F7 Esc");
  Recorder rec(m);
  ASSERT_EQ(RunKestrel(m), 0) << m.LastEnd().Message;
  ASSERT_EQ(rec.Keys.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE("key " + std::to_string(k));
    const Screen& s = rec.Keys[k].Shown;
    const bool shown = k != 1;
    EXPECT_EQ(TextAt(s, 3, 30, 8), "DAWN.ANS");
    EXPECT_EQ(TextAt(s, 19, 30, 20), "mortis" + std::string(14, ' '));
    EXPECT_EQ(TextAt(s, 42, 30, 38), shown ? "Kestrel at dawn" + std::string(23, ' ') : std::string(38, ' '));
    EXPECT_EQ(TextAt(s, 3, 31, 12), "THELON~1.ANS");
    EXPECT_EQ(TextAt(s, 42, 31, 38), shown ? "the long night.ans" + std::string(20, ' ') : std::string(38, ' '));
    EXPECT_EQ(TextAt(s, 74, 50, 3), shown ? "Yes" : "No ");
  }
}

}  // namespace
