/*
 * Copies text byte by byte or by whole UTF-8 character, with Utf8Length deciding what is well
 * formed and AppendEscaped spelling out the rest.
 */
#include "host/Escape.h"

#include <cstdint>
#include <cstdio>

namespace pc {
namespace {

// Length of the well-formed UTF-8 character at the start of text, 0 if none.
std::size_t Utf8Length(std::string_view text) {
  // Past the end this reads 0, which is outside the ranges tested for later bytes, so a cut-off
  // character fails.
  const auto byte = [&](std::size_t i) { return i < text.size() ? uint8_t(text[i]) : uint8_t(0); };
  const uint8_t b = byte(0);
  std::size_t n = 0;
  uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
  // C0 and C1 could only start overlong forms; the narrower second-byte ranges shut out overlong
  // forms after E0 and F0, surrogates after ED and values above U+10FFFF after F4.
  if (b >= 0xC2 && b <= 0xDF) n = 2;
  else if (b >= 0xE0 && b <= 0xEF) n = 3, low = b == 0xE0 ? 0xA0 : 0x80, high = b == 0xED ? 0x9F : 0xBF;
  else if (b >= 0xF0 && b <= 0xF4) n = 4, low = b == 0xF0 ? 0x90 : 0x80, high = b == 0xF4 ? 0x8F : 0xBF;
  else return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < n; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return n;
}

void AppendEscaped(std::string& out, uint8_t b) {
  switch (b) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\v': out += "\\v"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    case 0x1B: out += "\\e"; return;
    default: {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      out += hex;
    }
  }
}

}  // namespace

std::string EscapeControls(std::string_view text, bool keepLineBreaks) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto b = uint8_t(text[i]);
    if (b >= 0x20 && b < 0x7F) {
      out += char(b);
      ++i;
    } else if (b == '\n' && keepLineBreaks) {
      out += '\n';
      ++i;
    } else if (const std::size_t n = b >= 0x80 ? Utf8Length(text.substr(i)) : 0; n != 0) {
      // U+0080 to U+009F are the C1 controls: C2 80 to C2 9F.
      const bool c1 = b == 0xC2 && uint8_t(text[i + 1]) <= 0x9F;
      // A C1 control is escaped byte by byte: C2 9B comes out as \xc2\x9b.
      for (std::size_t k = 0; k < n; ++k) {
        if (c1) AppendEscaped(out, uint8_t(text[i + k]));
        else out += text[i + k];
      }
      i += n;
    } else {
      // Only one byte is consumed, so a valid character right after a bad byte is still
      // recognised.
      AppendEscaped(out, b);
      ++i;
    }
  }
  return out;
}

}  // namespace pc
