// The VGA's ROM fonts, from the console fonts the system ships. They are
// read, never copied into the sources.
#include <cstring>

#include "platform/vga/PsfFont.h"
#include "platform/vga/RomFonts.h"

namespace pc {

namespace {

// The 8x16 font is the VGA's in code page 437 order. No code page 437 8x8
// file exists, but the IBM code page 865 one holds the VGA's 8x8 glyphs and
// differs from 437 only at 9Bh, 9Dh and AFh, which code page 850 has.
constexpr const char* File8x16 = "default8x16.psf.gz";
constexpr const char* File8x8 = "cp865-8x8.psf.gz";
constexpr const char* File8x8Extra = "cp850-8x8.psf.gz";
struct Borrowed {
  uint8_t Code, From;
};
constexpr Borrowed FromCp850[] = {{0x9B, 0xBD}, {0x9D, 0xBE}, {0xAF, 0xAF}};  // cent, yen, right guillemets

std::string Read(const std::string& directory, const char* name, int height, PsfFont& font) {
  const std::string path = directory + "/" + name;
  std::string why = ReadPsfFile(path, font);
  if (why == "not found") why += " (Debian's console-data package installs it)";
  if (why.empty() && font.Height != height)
    why = "glyphs " + std::to_string(font.Height) + " lines high, not " + std::to_string(height);
  if (why.empty() && font.Count < 256) why = "only " + std::to_string(font.Count) + " glyphs";
  return why.empty() ? why : path + ": " + why;
}

}  // namespace

RomFonts LoadRomFonts(FontChoice choice, const std::string& directory) {
  RomFonts fonts;
  if (choice == FontChoice::Vga) {
    fonts.Directory = directory.empty() ? SystemFontDirectory : directory;
    PsfFont tall, small, extra;
    // All or nothing: one look on every screen, not a mixture of two fonts.
    fonts.Problem = Read(fonts.Directory, File8x16, 16, tall);
    if (fonts.Problem.empty()) fonts.Problem = Read(fonts.Directory, File8x8, 8, small);
    if (fonts.Problem.empty()) fonts.Problem = Read(fonts.Directory, File8x8Extra, 8, extra);
    if (fonts.Problem.empty()) {
      std::memcpy(fonts.Font8x16.data(), tall.Glyphs.data(), fonts.Font8x16.size());
      std::memcpy(fonts.Font8x8.data(), small.Glyphs.data(), fonts.Font8x8.size());
      for (const Borrowed& b : FromCp850) std::memcpy(&fonts.Font8x8[b.Code * 8u], &extra.Glyphs[b.From * 8u], 8);
      fonts.Vga = true;
      return fonts;
    }
  }
  std::memcpy(fonts.Font8x16.data(), OwnFont8x16(), fonts.Font8x16.size());
  std::memcpy(fonts.Font8x8.data(), OwnFont8x8(), fonts.Font8x8.size());
  return fonts;
}

}  // namespace pc
