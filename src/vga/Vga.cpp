// The mode set, the display window and the DAC entries: what the VGA shows.
#include "vga/Vga.h"

#include "platform/Platform.h"
#include "screen/VgaPorts.h"
#include "vga/VgaPlanes.h"

VgaStateRecord VgaState;

namespace {

constexpr uint8_t SeqReset = 0x00;
constexpr uint8_t SeqMemoryMode = 0x04;
constexpr uint8_t CrtcOffset = 0x13;
constexpr uint8_t CrtcStartHigh = 0x0C;
constexpr uint8_t CrtcStartLow = 0x0D;
constexpr uint8_t CrtcVerticalRetraceEnd = 0x11;
constexpr uint8_t CrtcProtect = 0x80;
// Register 13h (horizontal pixel panning) with the palette-enable bit, so the
// screen stays on while the index is written.
constexpr uint8_t AttrPanningWithPalette = 0x33;

}  // namespace

void ResetVgaState() { VgaState = VgaStateRecord{}; }

bool SetUnchainedMode(uint16_t mode, uint16_t width, uint16_t height, uint16_t pages) {
  if (mode >= VgaModeCount) return false;
  const ModeDescriptor& d = DisplayModes[mode].Vga;
  if (pages == 0 || pages > d.MaxPages) return false;
  width = uint16_t(width & ~7u);
  if (width < d.VisibleWidth || width > d.MaxVirtualWidth) return false;
  if (height < d.VisibleHeight || height > d.MaxVirtualHeight) return false;
  if (uint32_t(width / 4) * pages * height > 65536u) return false;

  Registers r;
  r.AX = 0x0013;
  Int10(r);

  OutPortW(SequencerIndex, uint16_t(SeqMemoryMode | 0x06 << 8));  // chain-4 and odd/even off
  OutPortW(SequencerIndex, uint16_t(SeqReset | 0x01 << 8));
  OutPort(MiscOutputWrite, d.MiscOutput);
  OutPortW(SequencerIndex, uint16_t(SeqReset | 0x03 << 8));

  OutPort(CrtcIndex, CrtcVerticalRetraceEnd);
  OutPort(CrtcData, uint8_t(InPort(CrtcData) & ~CrtcProtect));  // unlocks registers 0-7

  for (const CrtcList* const* list = d.Lists; *list != nullptr; ++list)
    for (const CrtcPair* pair = (*list)->Pairs; pair->Index != 0 || pair->Value != 0; ++pair)
      OutPortW(CrtcIndex, uint16_t(pair->Index | pair->Value << 8));

  VgaState.DisplayPage = 0;
  VgaState.DrawPage = 0;
  VgaState.DrawAddress = 0;
  VgaState.WindowOffset = 0;

  VgaState.MaxWindowX = uint16_t(width - d.VisibleWidth);
  VgaState.LineBytes = uint16_t(width / 4);
  OutPortW(CrtcIndex, uint16_t(CrtcOffset | (width / 8) << 8));

  VgaState.MaxWindowY = uint16_t(height - d.VisibleHeight);
  VgaState.VirtualHeight = height;
  VgaState.PageSize = uint32_t(height) * VgaState.LineBytes;

  VgaState.PageCount = pages;
  for (uint16_t p = 0; p < 4; ++p) VgaState.PageStart[p] = p < pages ? uint16_t(p * VgaState.PageSize) : 0;

  // All four planes at once: the whole 256 KiB.
  SetMapMask(0x0F);
  for (uint32_t offset = 0; offset < 65536u; offset += 2) WriteVideoWord(uint16_t(offset), 0);

  r = Registers{};
  r.AX = 0x1130;
  r.BX = 0x0300;
  Int10(r);
  VgaState.FontLow = r.EsBp;
  r = Registers{};
  r.AX = 0x1130;
  r.BX = 0x0400;
  Int10(r);
  VgaState.FontHigh = r.EsBp;
  return true;
}

bool SetUnchainedModeDefault(uint16_t mode) {
  if (mode >= VgaModeCount) return false;
  const ModeDescriptor& d = DisplayModes[mode].Vga;
  return SetUnchainedMode(mode, d.VisibleWidth, d.VisibleHeight, d.MaxPages);
}

void SetDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  OutPort(DacWriteIndex, index);
  OutPort(DacData, red);
  OutPort(DacData, green);
  OutPort(DacData, blue);
}

void SetDisplayWindow(uint16_t page, uint16_t x, uint16_t y) {
  if (page >= VgaState.PageCount || y > VgaState.MaxWindowY || x > VgaState.MaxWindowX) return;
  VgaState.WindowOffset = uint16_t(y * VgaState.LineBytes + (x >> 2));
  VgaState.DisplayPage = page;
  const uint16_t start = uint16_t(VgaState.PageStart[page] + VgaState.WindowOffset);

  // The CRTC latches the start address at the retrace, so it is written
  // outside one; the panning takes effect at once, so it is written inside.
  WaitOutOfRetrace();
  OutPortW(CrtcIndex, uint16_t(CrtcStartLow | (start & 0xFF) << 8));
  OutPortW(CrtcIndex, uint16_t(CrtcStartHigh | (start >> 8) << 8));
  // This read also puts the attribute controller's flip-flop on the index.
  WaitInRetrace();
  OutPort(AttributeWrite, AttrPanningWithPalette);
  OutPort(AttributeWrite, uint8_t((x & 3) * 2));
}
