// Outside text in messages: what would command a terminal is shown escaped,
// everything else as it is.
#include <gtest/gtest.h>

#include <string>

#include "host/Escape.h"

namespace {

TEST(EscapeControls, ShowsControlsAndBrokenUtf8AndKeepsText) {
  struct Case {
    std::string Text;
    std::string Shown;
  };
  const Case cases[] = {
      {"/art/ok.ans", "/art/ok.ans"},
      {"C:\\ART\\X.ANS", "C:\\ART\\X.ANS"},  // a backslash is text
      {"/x/\x1b]0;T\x07", "/x/\\e]0;T\\a"},
      {"a\tb\rc\bd\fe\vf", "a\\tb\\rc\\bd\\fe\\vf"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"\x7f\x1f", "\\x7f\\x1f"},
      {"caf\xc3\xa9 \xe2\x94\x80 \xf0\x9f\x90\xa6", "caf\xc3\xa9 \xe2\x94\x80 \xf0\x9f\x90\xa6"},
      {"\xc2\x9b" "2J \xc2\x85", "\\xc2\\x9b2J \\xc2\\x85"},  // C1 controls as UTF-8
      {"\xc2\xa0", "\xc2\xa0"},                             // the first character past them
      {"\x9b" "2J", "\\x9b2J"},                             // a lone C1 byte
      {"\xc0\x80 \xe0\x80\xaf", "\\xc0\\x80 \\xe0\\x80\\xaf"},  // overlong forms
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                  // a surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},         // past U+10FFFF
      {"end \xe2\x94", "end \\xe2\\x94"},                   // cut short
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::EscapeControls(c.Text), c.Shown) << c.Shown;
    EXPECT_EQ(pc::EscapeControls(c.Text, true), c.Shown) << "only line breaks differ";
  }
  EXPECT_EQ(pc::EscapeControls("Runtime error 2\nopen \x1b[2J", true), "Runtime error 2\nopen \\e[2J");
  EXPECT_EQ(pc::EscapeControls("two\nlines"), "two\\nlines");
}

}  // namespace
