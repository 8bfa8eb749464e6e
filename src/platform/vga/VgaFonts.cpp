// The VGA's ROM fonts, from the console fonts the system ships. They are
// read, never copied into the sources.
#include <cstring>

#include "platform/vga/PsfFont.h"
#include "platform/vga/RomFonts.h"

namespace pc {

namespace {

// No console font is the VGA's code page 437 font glyph for glyph, but the
// IBM code page 865 files hold the VGA's glyphs wherever 865 and 437 agree,
// and the few that differ exist exactly in other files: each size is its
// base file with those borrowed.
struct Borrowed {
  const char* File;
  uint8_t Code, From;
};
constexpr const char* File8x16 = "cp865-8x16.psf.gz";
constexpr Borrowed Borrowed8x16[] = {
    {"cp857-8x16.psf.gz", 0x8F, 0x8F},  // A with ring above
    {"iso08.f16.psf.gz", 0x9B, 0xA2},   // cent
    {"def2_8x16.psf.gz", 0x9D, 0x9D},   // yen
    {"def2_8x16.psf.gz", 0xAF, 0xAF},   // right guillemets
};
constexpr const char* File8x8 = "cp865-8x8.psf.gz";
constexpr Borrowed Borrowed8x8[] = {
    {"cp850-8x8.psf.gz", 0x9B, 0xBD},  // cent
    {"cp850-8x8.psf.gz", 0x9D, 0xBE},  // yen
    {"cp850-8x8.psf.gz", 0xAF, 0xAF},  // right guillemets
    {"cp857-8x8.psf.gz", 0x91, 0x91},  // ae
};

std::string Read(const std::string& directory, const char* name, int height, PsfFont& font) {
  const std::string path = directory + "/" + name;
  std::string why = ReadPsfFile(path, font);
  if (why == "not found") why += " (Debian's console-data package installs it)";
  if (why.empty() && font.Height != height)
    why = "glyphs " + std::to_string(font.Height) + " lines high, not " + std::to_string(height);
  if (why.empty() && font.Count < 256) why = "only " + std::to_string(font.Count) + " glyphs";
  return why.empty() ? why : path + ": " + why;
}

// The base file's 256 glyphs with the borrowed ones over them, into glyphs;
// the reason when a file cannot be read.
template <std::size_t N>
std::string Compose(const std::string& directory, const char* base, const Borrowed (&borrowed)[N], int height,
                    uint8_t* glyphs) {
  PsfFont font;
  if (std::string why = Read(directory, base, height, font); !why.empty()) return why;
  std::memcpy(glyphs, font.Glyphs.data(), 256u * unsigned(height));
  const char* loaded = base;
  for (const Borrowed& b : borrowed) {
    if (std::strcmp(loaded, b.File) != 0) {
      if (std::string why = Read(directory, b.File, height, font); !why.empty()) return why;
      loaded = b.File;
    }
    std::memcpy(glyphs + b.Code * unsigned(height), &font.Glyphs[b.From * std::size_t(height)], std::size_t(height));
  }
  return "";
}

}  // namespace

const char* CodePageFontFile(uint16_t page, int height) {
  struct PageFile {
    uint16_t Page;
    int Height;
    const char* File;
  };
  static constexpr PageFile Files[] = {
      {850, 16, "cp850-8x16.psf.gz"}, {850, 8, "cp850-8x8.psf.gz"}, {857, 16, "cp857-8x16.psf.gz"},
      {857, 8, "cp857-8x8.psf.gz"},   {865, 16, "cp865-8x16.psf.gz"}, {865, 8, "cp865-8x8.psf.gz"},
      {866, 16, "cp866-8x16.psf.gz"},
  };
  for (const PageFile& f : Files)
    if (f.Page == page && f.Height == height) return f.File;
  return nullptr;
}

std::string LoadCodePageFont(const std::string& directory, uint16_t page, int height, uint8_t* glyphs) {
  const char* file = CodePageFontFile(page, height);
  if (file == nullptr) return "no font of code page " + std::to_string(page) + " at 8x" + std::to_string(height);
  PsfFont font;
  if (std::string why = Read(directory.empty() ? SystemFontDirectory : directory, file, height, font); !why.empty())
    return why;
  std::memcpy(glyphs, font.Glyphs.data(), 256u * unsigned(height));
  return "";
}

RomFonts LoadRomFonts(FontChoice choice, const std::string& directory) {
  RomFonts fonts;
  if (choice == FontChoice::Vga) {
    fonts.Directory = directory.empty() ? SystemFontDirectory : directory;
    // All or nothing: one look on every screen, not a mixture of two fonts.
    fonts.Problem = Compose(fonts.Directory, File8x16, Borrowed8x16, 16, fonts.Font8x16.data());
    if (fonts.Problem.empty()) fonts.Problem = Compose(fonts.Directory, File8x8, Borrowed8x8, 8, fonts.Font8x8.data());
    if (fonts.Problem.empty()) {
      fonts.Vga = true;
      return fonts;
    }
  }
  std::memcpy(fonts.Font8x16.data(), OwnFont8x16(), fonts.Font8x16.size());
  std::memcpy(fonts.Font8x8.data(), OwnFont8x8(), fonts.Font8x8.size());
  return fonts;
}

}  // namespace pc
