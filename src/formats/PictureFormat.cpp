/*
 * Works out what kind of picture a file holds and where its cells, font and palette lie, without
 * reading the cells themselves. ReadPictureFormat gathers the evidence through DOS: the first 16
 * bytes, the size, the SAUCE record and where the picture's own bytes stop. DescribePicture picks
 * a kind from that and hands over to one builder per kind, which fills a PictureFormat with
 * offsets from the start of the file. No state is kept between calls, and damaged headers give a
 * width of 0 or an empty cell range instead of an error.
 */
#include "formats/PictureFormat.h"

#include <cstring>

#include "platform/Platform.h"
#include "screen/FileWidth.h"

namespace {

// Low byte first, put together bytewise because header words may lie at odd offsets, as XBin's
// width at 5 does: 50h 00h gives 80.
uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Width has 16 bits, so a larger count is held at 65535; a plain cast would wrap 65616 columns to
// 80.
uint16_t ColumnsOf(const PictureWidth& width) { return uint16_t(width.Columns > 0xFFFF ? 0xFFFF : width.Columns); }

// Only the name's letters are folded to capitals, so the extension passed in must be in capitals
// already. Lengths must match too: "XB" does not accept a name ending in ".XBIN".
bool HasExtension(std::string_view name, std::string_view extension) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.size() - dot - 1 != extension.size()) return false;
  for (std::size_t i = 0; i < extension.size(); ++i) {
    char c = name[dot + 1 + i];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c != extension[i]) return false;
  }
  return true;
}

// The length is tested before the bytes, so a match also promises that the header fields up to
// head[10] were read.
bool XBinSignature(const uint8_t* head, std::size_t bytes) {
  return bytes >= XBinHeaderBytes && std::memcmp(head, "XBIN\x1A", 5) == 0;
}

bool IceDrawSignature(const uint8_t* head, std::size_t bytes) {
  return bytes >= IceDrawHeaderBytes && head[0] == 0x04 && std::memcmp(head + 1, "1.4", 3) == 0;
}

PictureFormat XBin(const uint8_t* head, std::size_t bytes, uint32_t end) {
  PictureFormat f;
  f.Kind = PictureKind::XBin;
  f.EightDots = true;
  f.DataEnd = int32_t(end);
  if (!XBinSignature(head, bytes)) {
    f.Width = 0;  // a header that is not one: nothing to show
    return f;
  }
  const uint8_t flags = head[10];
  f.Width = Word(head + 5);
  f.Cells = uint32_t(f.Width) * Word(head + 7);
  // A height byte of 0 stands for 16 lines, which keeps the font's size below from becoming 0.
  const uint8_t height = head[9] == 0 ? 16 : head[9];
  f.Compressed = (flags & XBinCompressed) != 0;
  f.Ice = (flags & XBinNoBlink) != 0;
  // Palette and font are optional and follow the header in this order, so each one present pushes
  // the next along: with both, the palette is at 11, the font at 59, and 256 glyphs of 16 bytes
  // put the cells at 4155.
  int64_t at = XBinHeaderBytes;
  if (flags & XBinPalette) {
    f.HasPalette = true;
    f.PaletteAt = int32_t(at);
    at += 3 * PaletteColours;
  }
  if (flags & XBinFont) {
    const uint16_t chars = (flags & XBin512) ? 512 : 256;
    // A font taller than the character generator's 32 lines is skipped:
    // the cells after it are shown in the VGA's own letters.
    if (height <= MaxFontHeight) {
      f.FontChars = chars;
      f.FontHeight = height;
      f.FontAt = int32_t(at);
    }
    // Added even for a font that is skipped, since its bytes still stand before the cells.
    at += int64_t(chars) * height;
  }
  // Sizes claimed by the header may reach past the file; the start then stops at the end and
  // leaves no cells.
  f.DataStart = at > int64_t(end) ? int32_t(end) : int32_t(at);
  return f;
}

PictureFormat IceDraw(const uint8_t* head, std::size_t bytes, uint32_t end) {
  PictureFormat f;
  f.Kind = PictureKind::IceDraw;
  f.EightDots = true;
  f.Ice = true;
  // A file known only by its extension gets here without the signature, so the length is tested
  // again before the header words are read.
  if (bytes < IceDrawHeaderBytes) {
    f.Width = 0;
    f.DataStart = f.DataEnd = int32_t(end);
    return f;
  }
  // The header holds the last column, not the count: 79 means 80 columns. The sum is made in 32
  // bits so that 65535 does not wrap to 0.
  const uint32_t width = uint32_t(Word(head + 8)) + 1;
  f.Width = uint16_t(width > 0xFFFF ? 0xFFFF : width);
  // The drawing's height bounds its runs: 6 bytes cannot make a picture
  // without end.
  f.Cells = uint32_t(f.Width) * (uint32_t(Word(head + 10)) + 1);
  f.DataStart = IceDrawHeaderBytes;
  // Font and palette are found from the end: with end at 10000 the cells stop and the font starts
  // at 5856, and the palette is at 9952. A file too short for header and tail keeps the defaults
  // for both.
  if (end >= uint32_t(IceDrawHeaderBytes) + IceDrawTailBytes) {
    f.DataEnd = int32_t(end - IceDrawTailBytes);
    f.FontChars = 256;
    f.FontHeight = 16;
    f.FontAt = f.DataEnd;
    f.HasPalette = true;
    f.PaletteAt = int32_t(end - 3 * PaletteColours);
  } else {
    f.DataEnd = int32_t(end < IceDrawHeaderBytes ? IceDrawHeaderBytes : end);
  }
  return f;
}

PictureFormat ArtWorx(uint32_t end) {
  PictureFormat f;
  f.Kind = PictureKind::ArtWorx;
  f.EightDots = true;
  f.Ice = true;
  // Palette and font have fixed places before the cells, so a file that ends earlier gets neither,
  // and an empty cell range.
  if (end >= ArtWorxCellsAt) {
    f.HasPalette = true;
    f.EgaPalette = true;
    f.PaletteAt = 1;
    f.FontChars = 256;
    f.FontHeight = 16;
    f.FontAt = 1 + 192;
    f.DataStart = ArtWorxCellsAt;
  } else {
    f.DataStart = int32_t(end);
  }
  f.DataEnd = int32_t(end);
  return f;
}

PictureFormat Bin(const SauceRecord* record, uint32_t end) {
  PictureFormat f;
  f.Kind = PictureKind::Bin;
  f.Width = ColumnsOf(WidthOfPicture(NoFormatColumns, record, GivenColumns, BinDefaultColumns));
  // A file taken by its extension may carry a record of another data type, whose flags are not
  // read as binary text hints.
  if (record != nullptr && record->DataType == SauceDataBinaryText) {
    f.Ice = (record->Flags & SauceIceColours) != 0;
    f.EightDots = (record->Flags & SauceSpacingMask) == SauceSpacing8;
  }
  f.DataEnd = int32_t(end);
  return f;
}

PictureFormat PcBoard(const SauceRecord* record, uint32_t end) {
  PictureFormat f;
  f.Kind = PictureKind::PcBoard;
  f.Width = ColumnsOf(WidthOfPicture(NoFormatColumns, record, GivenColumns, NarrowColumns));
  f.DataEnd = int32_t(end);
  return f;
}

}  // namespace

PictureFormat DescribePicture(const uint8_t* head, std::size_t headBytes, uint32_t fileSize, const SauceRecord* record,
                              uint32_t dataEnd, std::string_view name) {
  if (dataEnd > fileSize) dataEnd = fileSize;
  // Offsets are kept as int32_t, so the end is held to the largest one that fits.
  if (dataEnd > 0x7FFFFFFFu) dataEnd = 0x7FFFFFFFu;
  PictureFormat f;
  // The order decides conflicts: a signature beats the record, and a character record beats the
  // name, so a .BIN file with such a record stays Text.
  if (XBinSignature(head, headBytes)) {
    f = XBin(head, headBytes, dataEnd);
  } else if (IceDrawSignature(head, headBytes)) {
    f = IceDraw(head, headBytes, dataEnd);
  } else if (record != nullptr && record->DataType == SauceDataBinaryText) {
    f = Bin(record, dataEnd);
  } else if (record != nullptr && record->DataType == SauceDataXBin) {
    f = XBin(head, headBytes, dataEnd);
  } else if (record != nullptr && record->DataType == SauceDataCharacter) {
    if (record->FileType == SauceFilePcBoard) f = PcBoard(record, dataEnd);
    else f.DataEnd = int32_t(dataEnd);
  } else if (HasExtension(name, "BIN")) {
    f = Bin(record, dataEnd);
  } else if (HasExtension(name, "XB")) {
    f = XBin(head, headBytes, dataEnd);
  } else if (HasExtension(name, "ADF")) {
    f = ArtWorx(dataEnd);
  } else if (HasExtension(name, "IDF")) {
    f = IceDraw(head, headBytes, dataEnd);
  } else if (HasExtension(name, "PCB")) {
    f = PcBoard(record, dataEnd);
  } else {
    f.DataEnd = int32_t(dataEnd);
  }
  // A cell is two bytes: a half cell at the end is none.
  if (f.Kind == PictureKind::Bin || f.Kind == PictureKind::ArtWorx || f.Kind == PictureKind::IceDraw ||
      (f.Kind == PictureKind::XBin && !f.Compressed)) {
    if (f.DataEnd < f.DataStart) f.DataEnd = f.DataStart;
    // With the cells starting at 0, an end of 161 becomes 160. Compressed XBin is left out because
    // its runs may have odd lengths.
    if ((f.DataEnd - f.DataStart) & 1) --f.DataEnd;
  }
  return f;
}

PictureFormat ReadPictureFormat(std::string_view name) {
  uint8_t head[16] = {};
  uint16_t got = 0;
  uint32_t size = 0, position = 0;
  FileHandle file = 0;
  if (DosOpenHandle(name, file) != DosOk) return {};
  // With no bytes counted, neither signature can match and the record or the name decides.
  if (DosReadHandle(file, head, sizeof head, got) != DosOk) got = 0;
  if (DosSeekHandle(file, 0, SeekOrigin::End, size) != DosOk) size = 0;
  SauceRecord record;
  const bool hasRecord = ReadSauce(name, record);
  uint32_t dataEnd = size;
  if (hasRecord) {
    dataEnd = size - SauceBytes;
    // The comment block belongs to the record when it is there.
    if (record.CommentLines > 0) {
      const uint32_t block = 5 + uint32_t(SauceCommentBytes) * record.CommentLines;
      uint8_t id[5];
      uint16_t read = 0;
      // The record's line count is not enough by itself: the block must fit before the record and
      // begin with its own mark, or the bytes stay part of the picture. The size test comes first
      // to keep the subtraction from wrapping.
      if (dataEnd >= block && DosSeekHandle(file, int32_t(dataEnd - block), SeekOrigin::Start, position) == DosOk &&
          DosReadHandle(file, id, 5, read) == DosOk && read == 5 && std::memcmp(id, "COMNT", 5) == 0)
        dataEnd -= block;
    }
    // And the end-of-file byte before it.
    uint8_t eof = 0;
    uint16_t read = 0;
    if (dataEnd > 0 && DosSeekHandle(file, int32_t(dataEnd - 1), SeekOrigin::Start, position) == DosOk &&
        DosReadHandle(file, &eof, 1, read) == DosOk && read == 1 && eof == 0x1A)
      --dataEnd;
  }
  DosCloseHandle(file);
  PictureFormat f = DescribePicture(head, got, size, hasRecord ? &record : nullptr, dataEnd, name);
  f.HasRecord = hasRecord;
  if (hasRecord) f.Record = record;
  return f;
}
