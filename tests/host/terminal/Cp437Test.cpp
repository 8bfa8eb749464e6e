// The code page 437 glyph table against the chart as a user knows it.
#include <gtest/gtest.h>

#include <set>

#include "host/terminal/Cp437.h"
#include "host/terminal/ScreenModel.h"

namespace {

// Sixteen codes a row, 00h to FFh; 00h and 20h are blanks, FFh the no-break space.
const char32_t* const Chart[16] = {
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼", U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼", U" !\"#$%&'()*+,-./", U"0123456789:;<=>?",
    U"@ABCDEFGHIJKLMNO",  U"PQRSTUVWXYZ[\\]^_", U"`abcdefghijklmno",  U"pqrstuvwxyz{|}~⌂",
    U"ÇüéâäàåçêëèïîìÄÅ",  U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",  U"áíóúñÑªº¿⌐¬½¼¡«»",  U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧",  U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",  U"αßΓπΣσµτΦΘΩδ∞φε∩",  U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",
};

TEST(Cp437, EveryCodeShowsTheGlyphOfTheChart) {
  for (int code = 0; code < 256; ++code) {
    ASSERT_EQ(std::char_traits<char32_t>::length(Chart[code / 16]), 16u) << "chart row " << code / 16;
    EXPECT_EQ(pc::Cp437ToUnicode(uint8_t(code)), Chart[code / 16][code % 16]) << "code " << code;
  }
}

TEST(Cp437, GlyphsAreDistinctPrintableUtf8) {
  std::set<char32_t> seen;
  for (int code = 0; code < 256; ++code) {
    const char32_t c = pc::Cp437ToUnicode(uint8_t(code));
    // No control character of either set: the terminal would act on it.
    EXPECT_FALSE(c < 0x20 || (c >= 0x7F && c < 0xA0)) << "code " << code;
    EXPECT_EQ(pc::Cp437Utf8(uint8_t(code)), testing_support::ScreenModel::Utf8(std::u32string(1, c))) << code;
    if (code != 0x00) {
      EXPECT_TRUE(seen.insert(c).second) << "code " << code << " repeats a glyph";
    }
  }
  EXPECT_EQ(pc::Cp437ToUnicode(0x00), U' ');
}

}  // namespace
