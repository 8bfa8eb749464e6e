// Arbitrary bytes as a console font: parsed from memory, and read from a
// file both plain and gzip-compressed, as the fonts are found at boot.
// Checks that a font taken holds what its header announced and stays within
// what the VGA can load, and that the three ways in agree, message and all.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/vga/PsfFont.h"
#include "support/TempDir.h"

namespace {

void Fail(int line, const char* what) {
  std::fprintf(stderr, "psf_fuzz.cpp:%d: %s does not hold\n", line, what);
  std::abort();
}
#define Check(holds) ((holds) ? void() : Fail(__LINE__, #holds))

bool Same(const pc::PsfFont& a, const pc::PsfFont& b) {
  return a.Height == b.Height && a.Count == b.Count && a.Glyphs == b.Glyphs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const testing_support::TempDir dir;
  pc::PsfFont font;
  const std::string why = pc::ParsePsf(data, size, font);
  if (why.empty()) {
    Check(font.Height >= 1 && font.Height <= 32);
    Check(font.Count >= 0 && font.Count <= 65536);
    Check(font.Glyphs.size() == std::size_t(font.Count) * std::size_t(font.Height));
    const bool psf1 = size >= 2 && data[0] == 0x36 && data[1] == 0x04;
    if (psf1) Check(font.Count == 256 || font.Count == 512);
  } else {
    Check(font.Count == 0 && font.Height == 0 && font.Glyphs.empty());
  }

  // Files of at most the reader's bound read as the bytes do; gzip of
  // bytes that are themselves gzip would be a second layer, never read.
  const bool gzipped = size >= 2 && data[0] == 0x1F && data[1] == 0x8B;
  const std::string plain = (dir.Path() / "F.PSF").string(), packed = (dir.Path() / "F.PSF.GZ").string();
  {
    std::FILE* f = std::fopen(plain.c_str(), "wb");
    if (f == nullptr || (size != 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) std::abort();
    gzFile g = gzopen(packed.c_str(), "wb");
    if (g == nullptr || (size != 0 && gzwrite(g, data, unsigned(size)) != int(size)) || gzclose(g) != Z_OK) std::abort();
  }
  pc::PsfFont fromPlain, fromPacked;
  const std::string whyPlain = pc::ReadPsfFile(plain, fromPlain);
  const std::string whyPacked = pc::ReadPsfFile(packed, fromPacked);
  if (!gzipped) {
    Check(whyPlain == why);
    Check(Same(fromPlain, font));
  }
  Check(whyPacked == why);
  Check(Same(fromPacked, font));
  return 0;
}
