// The kinds of picture a pack holds beside ANSI text, and what a file of
// each kind says about itself: its width, its cells' place in the file, its
// font and palette. Known by the signature first (XBin, iCE Draw), then by
// the SAUCE record's data and file type, then by the name's extension.
#pragma once

#include <cstdint>
#include <string_view>

#include "screen/Sauce.h"

enum class PictureKind : uint8_t { Text, Bin, XBin, ArtWorx, IceDraw, PcBoard };

constexpr uint16_t XBinHeaderBytes = 11;
constexpr uint16_t IceDrawHeaderBytes = 12;
constexpr uint16_t IceDrawTailBytes = 4096 + 48;  // font and palette after the cells
constexpr uint16_t ArtWorxCellsAt = 1 + 192 + 4096;
constexpr uint16_t PaletteColours = 16;
constexpr uint16_t MaxFontHeight = 32;
constexpr uint8_t SauceFilePcBoard = 4;  // of the character data type

// XBin header flags.
constexpr uint8_t XBinPalette = 0x01, XBinFont = 0x02, XBinCompressed = 0x04, XBinNoBlink = 0x08,
                  XBin512 = 0x10;

struct PictureFormat {
  PictureKind Kind = PictureKind::Text;
  uint16_t Width = 80;     // columns of a row of the file; 0 shows nothing
  uint32_t Cells = 0;      // at most this many cells (width x height of XBin and iCE Draw)
  bool Compressed = false;  // XBin runs
  bool Ice = false;        // attribute bit 7 a bright background
  bool EightDots = false;  // 8-pixel letters
  // The font: FontChars glyphs of FontHeight bytes at FontAt; none when 0.
  uint16_t FontChars = 0;
  uint8_t FontHeight = 16;
  int32_t FontAt = 0;
  // The 16 attribute colours as DAC values at PaletteAt, or ArtWorx's 64 EGA
  // colours (the attribute colours picked from them), when HasPalette.
  bool HasPalette = false;
  bool EgaPalette = false;
  int32_t PaletteAt = 0;
  int32_t DataStart = 0;  // the first cell's byte
  int32_t DataEnd = 0;    // past the last byte of the cells
  // The file's SAUCE record, read with the rest, so that the viewers need
  // not read it again for its width and hints.
  bool HasRecord = false;
  SauceRecord Record;
  const SauceRecord* RecordOrNull() const { return HasRecord ? &Record : nullptr; }
};

// The format of a file from its first bytes (head, up to 16 of them), its
// size, its record (null without one), where the record's bytes start
// (dataEnd: the file's size without a record) and its name. Never fails: a
// file that is none of the others is Text.
PictureFormat DescribePicture(const uint8_t* head, std::size_t headBytes, uint32_t fileSize, const SauceRecord* record,
                              uint32_t dataEnd, std::string_view name);

// The same for the file `name` (a DOS name), read through DOS: its first
// bytes, its record (kept in the result) and the comment block before it.
PictureFormat ReadPictureFormat(std::string_view name);

// The EGA's 16 attribute colours among its 64.
inline constexpr uint8_t EgaColourOf[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
