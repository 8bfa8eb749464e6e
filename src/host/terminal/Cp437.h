// Code page 437 as Unicode: the glyphs of the VGA ROM font, so that a text
// screen can be shown by a terminal. The control codes 00h-1Fh and 7Fh are
// their graphic forms (smiley, hearts, arrows, house), never controls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

char32_t Cp437ToUnicode(uint8_t code);

// The glyph's UTF-8 bytes (1 to 3 of them).
std::string_view Cp437Utf8(uint8_t code);

void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace pc
