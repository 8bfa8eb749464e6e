// PC Screen Font files, the Linux console's font format: PSF1 (256 or 512
// glyphs, 8 dots wide) and PSF2, with or without a Unicode table, plain or
// gzip-compressed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

struct PsfFont {
  int Height = 0;  // scan lines per glyph
  int Count = 0;   // glyphs
  std::vector<uint8_t> Glyphs;  // Count * Height bytes, one per line, bit 7 the left dot
};

// Reads an 8-dot-wide font from a file image. Returns "" or why it is not one.
std::string ParsePsf(const uint8_t* data, std::size_t size, PsfFont& font);

// Reads a font file, compressed or not. Returns "" or why it could not be
// read (without the path).
std::string ReadPsfFile(const std::string& path, PsfFont& font);

}  // namespace pc
