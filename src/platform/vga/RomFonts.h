// The VGA BIOS's ROM fonts: 256 code page 437 glyphs, 16 or 8 bytes each,
// one byte per scan line, bit 7 the left dot. They are the PC's own VGA
// fonts, read from the system's console-font files as a machine is built;
// Kestrel's own drawn glyphs stand in when those cannot be read.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace pc {

enum class FontChoice { Vga, Own };

// Where Debian's console-data puts the PC fonts.
inline constexpr const char* SystemFontDirectory = "/usr/share/consolefonts";

struct RomFonts {
  std::array<uint8_t, 256 * 16> Font8x16{};
  std::array<uint8_t, 256 * 8> Font8x8{};
  bool Vga = false;       // the VGA's fonts from the system's files; else Kestrel's own
  std::string Directory;  // where the VGA's fonts were looked for
  // When the VGA's fonts were asked for and could not be read: which file
  // and why, on one line.
  std::string Problem;
};

// The VGA's fonts from directory (empty: SystemFontDirectory), or Kestrel's
// own when chosen or when a file is missing or unreadable.
RomFonts LoadRomFonts(FontChoice choice, const std::string& directory = "");

// Other code pages, as DISPLAY.SYS loads them: the console font that
// console-data ships for the page at that height (8 or 16 lines), or null
// where it ships none.
const char* CodePageFontFile(uint16_t page, int height);
// That font's 256 glyphs from directory (empty: SystemFontDirectory) into
// glyphs; "" or why they could not be read.
std::string LoadCodePageFont(const std::string& directory, uint16_t page, int height, uint8_t* glyphs);

// Kestrel's own glyphs.
const uint8_t* OwnFont8x16();
const uint8_t* OwnFont8x8();

}  // namespace pc
