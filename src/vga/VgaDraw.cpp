// Drawing into the page: clears, points, filled blocks and lines.
#include "platform/Platform.h"
#include "vga/Vga.h"
#include "vga/VgaPlanes.h"

namespace {

// The rotating plane mask: its low nibble is the Map Mask, and a turn past
// plane 3 (or plane 0 going left) is a move to the next (previous) byte.
inline void StepRight(uint8_t& mask, uint16_t& address) {
  // The mask keeps the plane's bit in both nibbles, so turning 0x88 (plane 3) gives 0x11 (plane
  // 0), which marks the move into the next byte.
  mask = uint8_t((mask << 1) | (mask >> 7));
  if (mask == 0x11) ++address;
}
inline void StepLeft(uint8_t& mask, uint16_t& address) {
  // The mirror case: 0x11 turns to 0x88, plane 3 of the byte before.
  mask = uint8_t((mask >> 1) | (mask << 7));
  if (mask == 0x88) --address;
}

// All pixels of the line share one plane, so the Map Mask is set once and only the address moves,
// by one row's bytes each time.
void DrawVertical(uint16_t x, int16_t ya, int16_t yb, uint8_t colour) {
  const int16_t top = ya < yb ? ya : yb;
  const int16_t bottom = ya < yb ? yb : ya;
  SetMapMask(uint8_t(1 << (x & 3)));
  uint16_t address = RowAddress(x, uint16_t(top));
  // An int counter can pass a bottom of 32767 and end the loop.
  for (int y = top; y <= bottom; ++y) {
    WriteVideoByte(address, colour);
    address = uint16_t(address + VgaState.LineBytes);
  }
}

void DrawHorizontal(int16_t xa, int16_t xb, uint16_t y, uint8_t colour) {
  const uint16_t left = uint16_t(xa < xb ? xa : xb);
  const uint16_t right = uint16_t(xa < xb ? xb : xa);
  const uint16_t first = left >> 2, last = right >> 2;
  uint16_t address = RowAddress(left, y);
  // With both ends in one column the masks are combined: x 5 to 6 gives 0x0E & 0x07 = 0x06, planes
  // 1 and 2.
  if (first == last) {
    SetMapMask(LeftEdgeMask[left & 3] & RightEdgeMask[right & 3]);
    WriteVideoByte(address, colour);
    return;
  }
  // Each store moves the address on, so it stands at the last column for the right edge. For x 2
  // to 9 the masks are 0x0C, 0x0F and 0x03.
  SetMapMask(LeftEdgeMask[left & 3]);
  WriteVideoByte(address++, colour);
  if (last - first > 1) {
    SetMapMask(0x0F);
    for (uint16_t column = first + 1; column < last; ++column) WriteVideoByte(address++, colour);
  }
  SetMapMask(RightEdgeMask[right & 3]);
  WriteVideoByte(address, colour);
}

// From the upper end downwards, with a 16-bit fraction whose carry is the
// step in the minor direction; one division per line.
void DrawGeneral(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t colour) {
  // After the swap y only grows, so the row step is always an addition; x may still run either
  // way.
  if (y2 < y1) {
    const uint16_t tx = x1, ty = y1;
    x1 = x2, y1 = y2, x2 = tx, y2 = ty;
  }
  const uint16_t dy = uint16_t(y2 - y1);
  const bool leftwards = int16_t(x2 - x1) < 0;
  const uint16_t dx = leftwards ? uint16_t(x1 - x2) : uint16_t(x2 - x1);

  uint16_t address = RowAddress(x1, y1);
  uint8_t mask = uint8_t(0x11 << (x1 & 3));
  // Starting at one half centres the minor steps: with dx 4 and dy 2 the row changes at the second
  // and fourth step.
  uint16_t fraction = 0x8000;

  if (dx >= dy) {
    // The factor is 65535 because a 45-degree line with 65536 would give a step that wraps to 0 in
    // 16 bits.
    const uint16_t step = uint16_t(uint32_t(dy) * 65535u / dx);
    for (uint16_t k = 0;; ++k) {
      SetMapMask(mask & 0x0F);
      WriteVideoByte(address, colour);
      // Leaving before the step draws dx + 1 pixels, both ends included.
      if (k == dx) break;
      if (leftwards)
        StepLeft(mask, address);
      else
        StepRight(mask, address);
      const uint32_t sum = uint32_t(fraction) + step;
      fraction = uint16_t(sum);
      if (sum > 0xFFFF) address = uint16_t(address + VgaState.LineBytes);
    }
  } else {
    // Here dx is below dy, so the quotient fits 16 bits even with 65536.
    const uint16_t step = uint16_t(uint32_t(dx) * 65536u / dy);
    SetMapMask(mask & 0x0F);
    for (uint16_t k = 0;; ++k) {
      WriteVideoByte(address, colour);
      if (k == dy) break;
      address = uint16_t(address + VgaState.LineBytes);
      const uint32_t sum = uint32_t(fraction) + step;
      fraction = uint16_t(sum);
      if (sum > 0xFFFF) {
        if (leftwards)
          StepLeft(mask, address);
        else
          StepRight(mask, address);
        SetMapMask(mask & 0x0F);
      }
    }
  }
}

}  // namespace

const uint8_t LeftEdgeMask[4] = {0x0F, 0x0E, 0x0C, 0x08};
const uint8_t RightEdgeMask[4] = {0x01, 0x03, 0x07, 0x0F};

void ClearPage(uint16_t colour) {
  SetMapMask(0x0F);
  // The colour fills both bytes of the word, 0x2A becoming 0x2A2A; with all planes enabled each
  // word sets eight pixels.
  const uint16_t both = uint16_t((colour & 0xFF) * 0x0101);
  const uint32_t words = VgaState.PageSize / 2;
  uint16_t address = VgaState.DrawAddress;
  for (uint32_t i = 0; i < words; ++i, address = uint16_t(address + 2)) WriteVideoWord(address, both);
}

void PlotPoint(uint16_t x, uint16_t y, uint16_t colour) {
  SetMapMask(uint8_t(1 << (x & 3)));
  WriteVideoByte(RowAddress(x, y), uint8_t(colour));
}

void FillBlock(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t colour) {
  const int16_t ya = int16_t(y1), yb = int16_t(y2), xa = int16_t(x1), xb = int16_t(x2);
  const uint16_t top = uint16_t(ya < yb ? ya : yb);
  const int rows = (ya < yb ? yb - ya : ya - yb) + 1;
  const uint16_t left = uint16_t(xa < xb ? xa : xb);
  const uint16_t right = uint16_t(xa < xb ? xb : xa);
  const uint8_t value = uint8_t(colour);
  const uint16_t pitch = VgaState.LineBytes;

  uint16_t first = left >> 2, last = right >> 2;
  // This address belongs to the original left column and must stay so, as first and last move
  // below; storeColumn therefore subtracts left >> 2, not first.
  const uint16_t start = RowAddress(left, top);  // column `first` of the top row

  auto storeColumn = [&](uint16_t column) {
    uint16_t address = uint16_t(start + (column - (left >> 2)));
    for (int row = 0; row < rows; ++row, address = uint16_t(address + pitch)) WriteVideoByte(address, value);
  };

  if (first == last) {
    SetMapMask(LeftEdgeMask[left & 3] & RightEdgeMask[right & 3]);
    storeColumn(first);
    return;
  }
  // A left edge on a column boundary needs no mask of its own and stays in the full columns.
  if ((left & 3) != 0) {
    SetMapMask(LeftEdgeMask[left & 3]);
    storeColumn(first);
    ++first;
  }
  if ((right & 3) != 3) {
    SetMapMask(RightEdgeMask[right & 3]);
    storeColumn(last);
    --last;
  }
  // Nothing may remain between the edges: x 3 to 4 leaves first at 1 and last at 0.
  if (first > last) return;
  SetMapMask(0x0F);
  uint16_t rowAddress = uint16_t(start + (first - (left >> 2)));
  for (int row = 0; row < rows; ++row, rowAddress = uint16_t(rowAddress + pitch)) {
    uint16_t address = rowAddress;
    for (uint16_t column = first; column <= last; ++column) WriteVideoByte(address++, value);
  }
}

void DrawLine(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t colour) {
  const uint8_t value = uint8_t(colour);
  // A single point takes this branch, and DrawGeneral gets only lines with both differences
  // nonzero, which its divisions rely on.
  if (x1 == x2)
    DrawVertical(x1, int16_t(y1), int16_t(y2), value);
  else if (y1 == y2)
    DrawHorizontal(int16_t(x1), int16_t(x2), y1, value);
  else
    DrawGeneral(x1, y1, x2, y2, value);
}
