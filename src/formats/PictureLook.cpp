/*
 * Puts a picture's font, palette and letter width on the text screen, using the offsets that
 * PictureFormat gives. ShowPictureLook works on the text mode already set and reads font and
 * palette from the file by name, each into a buffer of its own. A part that cannot be read whole
 * is left out and the others still apply. ReadPictureColours only fetches the colours, so it also
 * serves callers that set the DAC themselves.
 */
#include "formats/PictureLook.h"

#include "platform/Platform.h"
#include "screen/Palette.h"
#include "screen/SauceHints.h"
#include "screen/VgaPorts.h"

namespace {

constexpr int TextLines = 400;
constexpr int TextWindowBytes = 32768;

// Exactly count bytes of the file from offset on; false when it has fewer.
bool ReadAt(std::string_view name, int32_t offset, uint8_t* into, uint16_t count) {
  FileHandle file = 0;
  if (DosOpenHandle(name, file) != DosOk) return false;
  uint32_t position = 0;
  uint16_t got = 0;
  const bool read = DosSeekHandle(file, offset, SeekOrigin::Start, position) == DosOk &&
                    DosReadHandle(file, into, count, got) == DosOk && got == count;
  DosCloseHandle(file);
  return read;
}

// INT 10h AX=1100h/1110h: count glyphs into a block.
void LoadUserFont(const uint8_t* glyphs, uint8_t height, uint8_t block, bool setHeight) {
  Registers r;
  // 1110h also fits the mode's scan lines and rows to the new height; 1100h only stores the
  // glyphs.
  r.AX = setHeight ? 0x1110 : 0x1100;
  r.BX = uint16_t(height << 8 | block);
  r.CX = 256;
  r.DX = 0;
  r.EsBp = glyphs;
  Int10(r);
}

bool LoadFontOf(std::string_view name, const PictureFormat& f) {
  const uint32_t bytes = uint32_t(f.FontChars) * f.FontHeight;
  auto* glyphs = static_cast<uint8_t*>(HeapAlloc(bytes));
  const bool whole = ReadAt(name, f.FontAt, glyphs, uint16_t(bytes));
  if (whole) {
    LoadUserFont(glyphs, f.FontHeight, 0, true);
    if (f.FontChars == 512) {
      // The second 256 glyphs in block 1, which attribute bit 3 selects
      // (map A, bits 5, 3 and 2 of character map select).
      LoadUserFont(glyphs + 256 * f.FontHeight, f.FontHeight, 1, false);
      Registers r;
      r.AX = 0x1103;
      // Map A takes block 1 and map B stays at block 0, so characters with attribute bit 3 clear
      // keep the first 256 glyphs.
      r.BX = 0x04;
      Int10(r);
    }
  }
  HeapFree(glyphs, bytes);
  return whole;
}

// The DAC entry that attribute colour i shows: its palette register.
uint8_t DacIndexOf(uint8_t colour) {
  Registers r;
  r.AX = 0x1007;
  r.BX = colour;
  Int10(r);
  return r.BH();
}

void LoadPaletteOf(std::string_view name, const PictureFormat& f) {
  uint8_t colours[3 * PaletteColours];
  if (!ReadPictureColours(name, f, colours)) return;
  // Attribute colours reach the DAC through the palette registers: in the usual text mode colour 8
  // shows entry 56, so writing entry 8 would not change it.
  for (uint8_t i = 0; i < PaletteColours; ++i) SetDacEntryColour(DacIndexOf(i), colours + 3 * i);
}

}  // namespace

bool ReadPictureColours(std::string_view name, const PictureFormat& f, uint8_t colours[3 * PaletteColours]) {
  if (!f.HasPalette) return false;
  uint8_t read[192];
  const uint16_t bytes = f.EgaPalette ? 192 : 3 * PaletteColours;
  if (!ReadAt(name, f.PaletteAt, read, bytes)) return false;
  for (int i = 0; i < PaletteColours; ++i) {
    // For the 64-colour table, colour 6 is EGA colour 20 and its three bytes start at 60.
    const uint8_t* rgb = read + 3 * (f.EgaPalette ? EgaColourOf[i] : i);
    for (int k = 0; k < 3; ++k) colours[3 * i + k] = uint8_t(rgb[k] & 63);
  }
  return true;
}

int PictureScreenRows(int charHeight, int columns) {
  if (charHeight < 1) charHeight = 16;
  if (columns < 1) columns = 80;
  const int rows = TextLines / charHeight;
  // Two bytes a cell: 80 columns of 16-line letters give 25 rows, but at 1000 columns only 16 fit
  // the window.
  const int fit = TextWindowBytes / (2 * columns);
  return rows < fit ? rows : fit;
}

int ShowPictureLook(std::string_view name, const PictureFormat& f) {
  // The BIOS keeps the current character height here; it stands when the picture has no font or
  // its font is cut short.
  int height = *RealPointer(BiosDataSegment, 0x85);
  if (f.FontChars != 0 && LoadFontOf(name, f)) height = f.FontHeight;
  if (f.HasPalette) LoadPaletteOf(name, f);
  if (f.EightDots) SetCharacterDots(true);
  return height;
}
