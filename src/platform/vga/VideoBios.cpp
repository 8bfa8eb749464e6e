/*
 * Answers INT 10h calls by acting on an emulated VGA and on the BIOS data area. VideoBiosInt10
 * picks a service from AH, and the services read their arguments from the Registers and put
 * results back there. A mode set fills both the VGA registers and the BIOS data from one table
 * row. After that, the cursor, scrolling and text services take columns, rows, page size and
 * cursor positions from the BIOS data, so code that changes the geometry must update both sides.
 * Text services do nothing while graphics are shown.
 */
#include "platform/vga/VideoBios.h"

#include <algorithm>
#include <cstring>

#include "platform/MachineImpl.h"

namespace pc {

namespace {

// One row per mode. The four arrays are indexed by register number, so the order of their values
// is the order of the chip's indices. PageSize is in bytes; the cursor values are scan lines
// within a character.
struct ModeRegisters {
  uint8_t Mode;
  bool Text;
  uint8_t Misc;
  uint8_t Sequencer[VgaSequencer::Count];
  uint8_t Crtc[VgaCrtc::Count];
  uint8_t Graphics[VgaGraphics::Count];
  uint8_t Attribute[VgaAttribute::Count];
  uint8_t Columns;
  uint16_t PageSize;
  uint8_t CursorStart, CursorEnd;
};

// The register values of a VGA BIOS for its 400-line modes.
constexpr ModeRegisters Modes[] = {
    {0x03, true, 0x67,
     {0x03, 0x00, 0x03, 0x00, 0x02},
     {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
      0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
     {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
      0x0C, 0x00, 0x0F, 0x08, 0x00},
     80, 0x1000, 0x0D, 0x0E},
    {0x07, true, 0x66,
     {0x03, 0x00, 0x03, 0x00, 0x02},
     {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
      0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x0F, 0x96, 0xB9, 0xA3, 0xFF},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0A, 0x00, 0xFF},
     {0x00, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x10, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18,
      0x0E, 0x00, 0x0F, 0x08, 0x00},
     80, 0x1000, 0x0D, 0x0E},
    {0x13, false, 0x63,
     {0x03, 0x01, 0x0F, 0x00, 0x0E},
     {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
     {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
      0x41, 0x00, 0x0F, 0x00, 0x00},
     40, 0xFA00, 0x00, 0x00},
};

// Expects the number without the keep-memory bit 7. Gives nullptr for a mode that has no row in
// the table.
const ModeRegisters* FindMode(uint8_t mode) {
  for (const auto& m : Modes) {
    if (m.Mode == mode) return &m;
  }
  return nullptr;
}

// A stored width of 0 counts as 1, so the last column, Columns - 1, never falls below 0.
int Columns(const Machine::Impl& m) { return std::max<int>(1, m.Bios.Word(BiosData::Columns)); }
// The stored byte is one less than the count: 24 means 25 rows, and 255 gives the highest count,
// 256.
int Rows(const Machine::Impl& m) { return m.Bios.Byte(BiosData::RowsMinusOne) + 1; }
// Asks the VGA itself, not the mode byte in the BIOS data, so graphics set up through the
// registers count too.
bool TextModeSet(const Machine::Impl& m) { return !m.Vga.GraphicsShown(); }

// Pages lie PageSize bytes apart: with 1000h, page 2 starts at byte 2000h. The mask wraps the
// start into the text window, which relies on TextBytes being a power of two.
uint8_t* PageText(Machine::Impl& m, int page) {
  const int offset = (page * m.Bios.Word(BiosData::PageSize)) & (VgaMemory::TextBytes - 1);
  return m.Vga.MappedText() + offset;
}

// The CRTC gets masked values, while the BIOS data keeps the bytes as given, end line first, so
// AH=03h returns just what was set. The mask 3Fh lets bit 5 of the start through, the VGA's
// cursor-off bit.
void SetCursorShape(Machine::Impl& m, uint8_t start, uint8_t end) {
  m.Vga.crtc.Set(VgaCrtc::CursorStart, start & 0x3F);
  m.Vga.crtc.Set(VgaCrtc::CursorEnd, end & 0x1F);
  m.Bios.SetByte(BiosData::CursorShape, end);
  m.Bios.SetByte(BiosData::CursorShape + 1, start);
}

// The CRTC counts in character cells, not bytes, hence PageStart / 2. On page 1 of 80x25, row 2
// and column 5 give 800h + 160 + 5 = 8A5h, written as 08h and A5h.
void UpdateHardwareCursor(Machine::Impl& m) {
  const int page = m.Bios.Byte(BiosData::ActivePage) & 7;
  const uint8_t column = m.Bios.Byte(uint16_t(BiosData::CursorPositions + page * 2));
  const uint8_t row = m.Bios.Byte(uint16_t(BiosData::CursorPositions + page * 2 + 1));
  const int location = m.Bios.Word(BiosData::PageStart) / 2 + row * Columns(m) + column;
  m.Vga.crtc.Set(VgaCrtc::CursorLocationHigh, uint8_t(location >> 8));
  m.Vga.crtc.Set(VgaCrtc::CursorLocationLow, uint8_t(location));
}

// Each of the eight pages keeps its own position as a column byte and a row byte. The visible
// cursor moves only when the page is the active one; the position is not checked against the
// screen size.
void SetCursorPosition(Machine::Impl& m, int page, uint8_t column, uint8_t row) {
  page &= 7;
  m.Bios.SetByte(uint16_t(BiosData::CursorPositions + page * 2), column);
  m.Bios.SetByte(uint16_t(BiosData::CursorPositions + page * 2 + 1), row);
  if (page == m.Bios.Byte(BiosData::ActivePage)) UpdateHardwareCursor(m);
}

// The CRTC follows the character height: rows, cursor, underline.
void SetCharacterHeight(Machine::Impl& m, int height) {
  auto& crtc = m.Vga.crtc;
  // The low five bits hold the height less one. The upper three belong to other functions, such as
  // line doubling, and must survive: 4Fh with height 8 becomes 47h.
  crtc.Set(VgaCrtc::MaximumScanLine, uint8_t((crtc.Get(VgaCrtc::MaximumScanLine) & 0xE0) | (height - 1)));
  crtc.Set(VgaCrtc::UnderlineLocation, uint8_t((crtc.Get(VgaCrtc::UnderlineLocation) & 0xE0) | (height - 1)));
  // 400 lines give 25 rows of height 16 or 50 of height 8. The cap of 256 keeps rows - 1 within
  // its byte. The height must not be 0 here.
  const int rows = std::min(crtc.VerticalDisplayLines() / height, 256);
  m.Bios.SetByte(BiosData::RowsMinusOne, uint8_t(rows - 1));
  m.Bios.SetWord(BiosData::CharacterHeight, uint16_t(height));
  // Rounded up to a multiple of 256 bytes: 80x25 needs 4000 and gets 4096, 80x50 needs 8000 and
  // gets 8192. It uses the new row count, so it follows that step.
  m.Bios.SetWord(BiosData::PageSize, uint16_t(((rows * Columns(m) * 2) + 0xFF) & ~0xFF));
  if (height <= 8) {
    SetCursorShape(m, uint8_t(height >= 2 ? height - 2 : 0), uint8_t(height - 1));
  } else {
    SetCursorShape(m, uint8_t(height - 3), uint8_t(height - 2));
  }
}

void LoadFont(Machine::Impl& m, int height) {
  m.Vga.memory.LoadFont(m.TextFont(height), height);
  SetCharacterHeight(m, height);
}

// AH=06h (up) and AH=07h (down): lines 0 clears the window.
void ScrollWindow(Machine::Impl& m, const Registers& r, bool up) {
  if (!TextModeSet(m)) return;
  const int columns = Columns(m), rows = Rows(m);
  // Corners beyond the screen are pulled back to its last row and column; a window that is still
  // inverted is ignored.
  const int top = std::min<int>(r.CH(), rows - 1), bottom = std::min<int>(r.DH(), rows - 1);
  const int left = std::min<int>(r.CL(), columns - 1), right = std::min<int>(r.DL(), columns - 1);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  // When lines equals the height, neither copy loop below runs and the whole window is blanked.
  const int lines = (r.AL() == 0 || r.AL() >= height) ? height : r.AL();
  uint8_t* text = PageText(m, m.Bios.Byte(BiosData::ActivePage));
  auto cell = [&](int row, int column) { return text + (row * columns + column) * 2; };
  const int width = (right - left + 1) * 2;
  if (up) {
    // Rows are copied from the side they move towards, so each source row is read before it is
    // overwritten. Scrolling rows 5-10 up by 2 moves 7-10 to 5-8 and blanks 9-10.
    for (int row = top; row + lines <= bottom; ++row) std::memmove(cell(row, left), cell(row + lines, left), size_t(width));
  } else {
    for (int row = bottom; row - lines >= top; --row) std::memmove(cell(row, left), cell(row - lines, left), size_t(width));
  }
  const int clearFrom = up ? bottom - lines + 1 : top;
  for (int row = clearFrom; row < clearFrom + lines; ++row) {
    for (int column = left; column <= right; ++column) {
      cell(row, column)[0] = ' ';
      cell(row, column)[1] = r.BH();
    }
  }
}

// Writes at the active page's cursor, then stores the new position through SetCursorPosition,
// which also moves the hardware cursor.
void Teletype(Machine::Impl& m, uint8_t c) {
  if (!TextModeSet(m)) return;
  const int page = m.Bios.Byte(BiosData::ActivePage);
  int column = m.Bios.Byte(uint16_t(BiosData::CursorPositions + page * 2));
  int row = m.Bios.Byte(uint16_t(BiosData::CursorPositions + page * 2 + 1));
  const int columns = Columns(m), rows = Rows(m);
  uint8_t* text = PageText(m, page);
  switch (c) {
    // The bell makes no sound here and leaves the cursor where it is.
    case 0x07: break;
    case 0x08: column = std::max(0, column - 1); break;
    case 0x0A: ++row; break;
    case 0x0D: column = 0; break;
    default:
      // Only the character byte changes; the cell keeps its colours. After the last column the
      // cursor wraps at once, not on the next character.
      if (row < rows && column < columns) text[(row * columns + column) * 2] = c;
      if (++column >= columns) {
        column = 0;
        ++row;
      }
  }
  if (row >= rows) {
    row = rows - 1;
    std::memmove(text, text + columns * 2, size_t((rows - 1) * columns * 2));
    // The move leaves the bottom row untouched, so this is the attribute of its first cell before
    // the scroll; the new blank row takes it over.
    const uint8_t attribute = text[((rows - 1) * columns) * 2 + 1];
    for (int i = 0; i < columns; ++i) text[((rows - 1) * columns + i) * 2] = ' ', text[((rows - 1) * columns + i) * 2 + 1] = attribute;
  }
  SetCursorPosition(m, page, uint8_t(column), uint8_t(row));
}

void PaletteServices(Machine::Impl& m, Registers& r) {
  auto& attr = m.Vga.attr;
  auto& dac = m.Vga.dac;
  switch (r.AL()) {
    case 0x00: attr.Set(r.BL() & 0x0F, r.BH() & 0x3F); break;
    case 0x01: attr.Set(VgaAttribute::OverscanColour, r.BH()); break;
    // The table has 17 bytes: the 16 palette registers, then the overscan colour.
    case 0x02:
      if (r.EsDx != nullptr) {
        const auto* p = static_cast<const uint8_t*>(r.EsDx);
        for (uint8_t i = 0; i < 16; ++i) attr.Set(i, p[i] & 0x3F);
        attr.Set(VgaAttribute::OverscanColour, p[16]);
      }
      break;
    case 0x03: {
      // BL=1: attribute bit 7 blinks; BL=0: it selects the bright backgrounds.
      const uint8_t mode = attr.Get(VgaAttribute::ModeControl);
      // The blink setting lives in two places, bit 3 of the attribute controller and bit 5 of the
      // BIOS byte; both change together so that they agree.
      attr.Set(VgaAttribute::ModeControl, r.BL() ? uint8_t(mode | 0x08) : uint8_t(mode & ~0x08));
      const uint8_t bios = m.Bios.Byte(BiosData::ModeControl);
      m.Bios.SetByte(BiosData::ModeControl, r.BL() ? uint8_t(bios | 0x20) : uint8_t(bios & ~0x20));
      break;
    }
    // Five index bits reach past the 16 palette entries, so overscan and mode control can be read
    // here too.
    case 0x07: r.SetBH(attr.Get(r.BL() & 0x1F)); break;
    case 0x10: {
      uint8_t* e = dac.Data() + (r.BX & 0xFF) * 3;
      // Red comes in DH, green in CH and blue in CL, each cut to the DAC's six bits.
      e[0] = r.DH() & 0x3F, e[1] = r.CH() & 0x3F, e[2] = r.CL() & 0x3F;
      break;
    }
    case 0x12:
    case 0x17: {
      // A block of DAC registers from BX, CX of them, to or from ES:DX.
      if (r.EsDx == nullptr || r.BX >= VgaDac::Entries) break;
      // The block stops at the last entry: ten registers asked for from six before the end
      // transfer six.
      const int count = std::min<int>(r.CX, VgaDac::Entries - r.BX);
      uint8_t* entries = dac.Data() + r.BX * 3;
      if (r.AL() == 0x12) {
        const auto* p = static_cast<const uint8_t*>(r.EsDx);
        for (int i = 0; i < count * 3; ++i) entries[i] = p[i] & 0x3F;
      } else {
        std::memcpy(r.EsDx, entries, size_t(count * 3));
      }
      break;
    }
    case 0x15: {
      const uint8_t* e = dac.Data() + (r.BX & 0xFF) * 3;
      r.SetDH(e[0]), r.SetCH(e[1]), r.SetCL(e[2]);
      break;
    }
    default: break;
  }
}

void CharacterGenerator(Machine::Impl& m, Registers& r) {
  switch (r.AL()) {
    case 0x14:
    case 0x12:
      // Choosing the 8x8 font turns a 400-line screen into 50 rows, the 8x16 font back into 25.
      if (TextModeSet(m)) LoadFont(m, r.AL() == 0x12 ? 8 : 16);
      break;
    case 0x00:
    case 0x10:
      // A user font: CX glyphs of BH bytes from ES:BP, codes DX on, into
      // block BL; 10h then sets the CRTC and the BIOS data for the height.
      if (r.BH() >= 1 && r.BH() <= VgaMemory::GlyphBytes) {
        m.Vga.memory.LoadGlyphs(r.EsBp, r.BH(), r.DX, r.CX, r.BL() & 0x07);
        if (r.AL() == 0x10 && TextModeSet(m)) SetCharacterHeight(m, r.BH());
      }
      break;
    case 0x03:
      // The block specifier: character map select.
      m.Vga.seq.Set(VgaSequencer::CharacterMapSelect, uint8_t(r.BL() & 0x3F));
      break;
    case 0x30:
      // The address of a ROM font: 03h/04h the 8x8 font's halves, 06h the 8x16.
      switch (r.BH()) {
        case 0x03: r.EsBp = m.Fonts.Font8x8.data(); break;
        // Glyph 128 starts 128 * 8 = 1024 bytes into the font.
        case 0x04: r.EsBp = m.Fonts.Font8x8.data() + 128 * 8; break;
        case 0x06: r.EsBp = m.Fonts.Font8x16.data(); break;
        default: r.EsBp = nullptr; break;
      }
      // CX and DL describe the screen's current character height and rows, whichever font was
      // asked for.
      r.CX = m.Bios.Word(BiosData::CharacterHeight);
      r.SetDL(m.Bios.Byte(BiosData::RowsMinusOne));
      break;
    default: break;
  }
}

}  // namespace

// Components run from 0 to 63. Entry 14h has bits 2 and 4 set, giving red 42 and green 21, the
// same brown as text colour 6.
void DefaultDac(uint8_t rgb[768]) {
  static constexpr uint8_t Text[16][3] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
  };
  for (int i = 0; i < 16; ++i) std::memcpy(&rgb[i * 3], Text[i], 3);
  // rgbRGB: the low bits give two thirds of a component, the high bits one third.
  for (int i = 16; i < 64; ++i) {
    rgb[i * 3 + 0] = uint8_t(((i >> 2) & 1) * 42 + ((i >> 5) & 1) * 21);
    rgb[i * 3 + 1] = uint8_t(((i >> 1) & 1) * 42 + ((i >> 4) & 1) * 21);
    rgb[i * 3 + 2] = uint8_t(((i >> 0) & 1) * 42 + ((i >> 3) & 1) * 21);
  }
  for (int i = 64; i < 256; ++i) {
    // Integer steps that hit both ends exactly: entry 64 gives 0 and entry 255 gives 63.
    const auto grey = uint8_t((i - 64) * 63 / 191);
    rgb[i * 3 + 0] = rgb[i * 3 + 1] = rgb[i * 3 + 2] = grey;
  }
}

bool VideoBiosSetMode(Machine::Impl& m, uint8_t al) {
  const ModeRegisters* mode = FindMode(al & 0x7F);
  // The lookup comes before the first write, so an unknown mode leaves registers, memory and BIOS
  // data as they were.
  if (mode == nullptr) return false;
  const bool keepMemory = (al & 0x80) != 0;
  auto& vga = m.Vga;

  // The sequencer is held in reset while the clock select and its other registers change; its own
  // table value, written last, lets it run again.
  vga.seq.Set(VgaSequencer::Reset, 0x01);
  vga.SetMiscOutput(mode->Misc);
  for (uint8_t i = 1; i < VgaSequencer::Count; ++i) vga.seq.Set(i, mode->Sequencer[i]);
  vga.seq.Set(VgaSequencer::Reset, mode->Sequencer[VgaSequencer::Reset]);
  for (uint8_t i = 0; i < VgaCrtc::Count; ++i) vga.crtc.Set(i, mode->Crtc[i]);
  for (uint8_t i = 0; i < VgaGraphics::Count; ++i) vga.gc.Set(i, mode->Graphics[i]);
  for (uint8_t i = 0; i < VgaAttribute::Count; ++i) vga.attr.Set(i, mode->Attribute[i]);
  // Index and data share one port on the attribute controller. The first reset makes 20h count as
  // an index, the second leaves the port expecting an index from the program.
  vga.attr.ResetFlipFlop();
  vga.attr.Write(0x20);  // palette to the display
  vga.attr.ResetFlipFlop();

  uint8_t palette[768];
  DefaultDac(palette);
  if (mode->Mode == 0x07) {
    // Monochrome: the attribute palette's 08h is normal, 18h intense.
    for (int i = 0; i < 256; ++i) {
      // The four palette values of this mode become greys: 00h gives 0, 10h gives 21, 08h gives 42
      // and 18h gives 63.
      const auto grey = uint8_t(((i & 0x08) ? 42 : 0) + ((i & 0x10) ? 21 : 0));
      palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = grey;
    }
  }
  vga.dac.Load(palette);
  vga.dac.SetPixelMask(0xFF);
  vga.dac.WriteWriteIndex(0);

  auto& bios = m.Bios;
  bios.SetByte(BiosData::VideoMode, mode->Mode);
  bios.SetWord(BiosData::Columns, mode->Columns);
  bios.SetWord(BiosData::PageSize, mode->PageSize);
  bios.SetWord(BiosData::PageStart, 0);
  // Sixteen bytes are the column and row of all eight pages.
  for (int i = 0; i < 16; ++i) bios.SetByte(uint16_t(BiosData::CursorPositions + i), 0);
  bios.SetByte(BiosData::ActivePage, 0);
  // Bit 0 of the misc output selects the CRTC's ports: 67h means 3D4h, 66h means 3B4h.
  bios.SetWord(BiosData::CrtcPort, (mode->Misc & 1) ? 0x3D4 : 0x3B4);
  bios.SetByte(BiosData::ModeControl, mode->Text ? 0x29 : 0x09);  // bit 5: blink
  bios.SetByte(BiosData::PaletteRegister, 0x30);
  bios.SetByte(BiosData::RowsMinusOne, 24);
  bios.SetWord(BiosData::CharacterHeight, mode->Text ? 16 : 8);
  // Bit 7 remembers that memory was kept; AH=0Fh reports it with the mode.
  bios.SetByte(BiosData::VideoControl, uint8_t(0x60 | (keepMemory ? 0x80 : 0)));
  bios.SetByte(BiosData::VideoSwitches, 0x09);
  bios.SetByte(BiosData::VgaFlags, 0x11);

  if (mode->Text) {
    // The font is loaded even when the text is kept; only the clearing depends on bit 7.
    vga.memory.LoadFont(m.TextFont(16), 16);
    if (!keepMemory) vga.memory.ClearText(vga.MappedText(), 0x07);
  } else if (!keepMemory) {
    vga.memory.ClearPlanes();
  }
  SetCursorShape(m, mode->CursorStart, mode->CursorEnd);
  // Needs the columns, page start and positions stored above, as the location is worked out from
  // them.
  UpdateHardwareCursor(m);
  vga.LatchStartAddress();
  return true;
}

void VideoBiosInt10(Machine::Impl& m, Registers& r) {
  switch (r.AH()) {
    // The result is dropped, so the caller gets no sign in the registers that a mode was refused.
    case 0x00: VideoBiosSetMode(m, r.AL()); break;
    case 0x01: SetCursorShape(m, r.CH(), r.CL()); break;
    case 0x02: SetCursorPosition(m, r.BH(), r.DL(), r.DH()); break;
    case 0x03: {
      const int page = r.BH() & 7;
      r.SetDL(m.Bios.Byte(uint16_t(BiosData::CursorPositions + page * 2)));
      r.SetDH(m.Bios.Byte(uint16_t(BiosData::CursorPositions + page * 2 + 1)));
      r.SetCL(m.Bios.Byte(BiosData::CursorShape));
      r.SetCH(m.Bios.Byte(BiosData::CursorShape + 1));
      break;
    }
    case 0x05:
      if (TextModeSet(m) && r.AL() < 8) {
        // The active page and its start are stored first because UpdateHardwareCursor reads both.
        // Page 2 with 1000h bytes a page starts at byte 2000h, which the CRTC takes as cell 1000h.
        m.Bios.SetByte(BiosData::ActivePage, r.AL());
        const auto start = uint16_t(r.AL() * m.Bios.Word(BiosData::PageSize));
        m.Bios.SetWord(BiosData::PageStart, start);
        m.Vga.crtc.Set(VgaCrtc::StartAddressHigh, uint8_t((start / 2) >> 8));
        m.Vga.crtc.Set(VgaCrtc::StartAddressLow, uint8_t(start / 2));
        UpdateHardwareCursor(m);
      }
      break;
    case 0x06: ScrollWindow(m, r, true); break;
    case 0x07: ScrollWindow(m, r, false); break;
    case 0x08:
      if (TextModeSet(m)) {
        const int page = r.BH() & 7;
        const int column = m.Bios.Byte(uint16_t(BiosData::CursorPositions + page * 2));
        const int row = m.Bios.Byte(uint16_t(BiosData::CursorPositions + page * 2 + 1));
        const int index = row * Columns(m) + column;
        // With the cursor outside the screen, AX comes back unchanged.
        if (index < Columns(m) * Rows(m)) {
          const uint8_t* cell = PageText(m, page) + index * 2;
          r.SetAL(cell[0]);
          r.SetAH(cell[1]);
        }
      }
      break;
    case 0x09:
      if (TextModeSet(m)) {
        const int page = r.BH() & 7;
        const int column = m.Bios.Byte(uint16_t(BiosData::CursorPositions + page * 2));
        const int row = m.Bios.Byte(uint16_t(BiosData::CursorPositions + page * 2 + 1));
        uint8_t* text = PageText(m, page);
        const int first = row * Columns(m) + column;
        // The run crosses row ends but stops at the end of the screen, and the cursor stays put.
        // On 80x25 from row 24, column 70, a count of 20 fills cells 1990 to 1999.
        const int last = std::min(first + int(r.CX), Columns(m) * Rows(m));
        for (int i = first; i < last; ++i) text[i * 2] = r.AL(), text[i * 2 + 1] = r.BL();
      }
      break;
    case 0x0E: Teletype(m, r.AL()); break;
    case 0x0F:
      // Mode 03h set with memory kept reads back as 83h.
      r.SetAL(uint8_t(m.Bios.Byte(BiosData::VideoMode) | (m.Bios.Byte(BiosData::VideoControl) & 0x80)));
      r.SetAH(uint8_t(Columns(m)));
      r.SetBH(m.Bios.Byte(BiosData::ActivePage));
      break;
    case 0x10: PaletteServices(m, r); break;
    case 0x11: CharacterGenerator(m, r); break;
    case 0x12:
      if (r.BL() == 0x10) {
        r.SetBH(0x00);  // colour
        r.SetBL(0x03);  // 256 KiB
        r.CX = 0x0009;
      }
      break;
    case 0x1A:
      if (r.AL() == 0x00) {
        // AL returning 1Ah is how a program learns that the display-combination call exists.
        r.SetAL(0x1A);
        r.BX = 0x0008;  // VGA with a colour monitor
      }
      break;
    default: break;
  }
}

}  // namespace pc
