#include "screen/Palette.h"

#include <cstring>

#include "platform/Platform.h"
#include "screen/VgaPorts.h"

uint8_t SavedPalette[PaletteBytes];
uint8_t WorkingPalette[PaletteBytes];

namespace {

constexpr int FadeSteps = 63;

}  // namespace

void ResetPalettes() {
  std::memset(SavedPalette, 0, sizeof SavedPalette);
  std::memset(WorkingPalette, 0, sizeof WorkingPalette);
}

void WriteDac(const uint8_t* palette) {
  OutPort(DacWriteIndex, 0);
  // A retrace already under way is good enough: the burst only has to start
  // while the beam is off the screen.
  WaitInRetrace();
  DisableInterrupts();
  OutPortBytes(DacData, palette, PaletteBytes);
  EnableInterrupts();
  // On a real VGA the 768 writes outlast the short retrace, so the next
  // burst always meets a new one; here the writes take no time, so the
  // retrace they ran in is let pass. A fade thus keeps one step per frame.
  WaitOutOfRetrace();
}

void SetDacEntryColour(uint8_t index, const uint8_t rgb[3]) {
  std::memcpy(WorkingPalette + 3 * index, rgb, 3);
  OutPort(DacWriteIndex, index);
  OutPortBytes(DacData, rgb, 3);
}

void FadeToRed() {
  for (int step = 0; step < FadeSteps; ++step) {
    for (int i = 0; i < PaletteBytes; i += 3) {
      uint8_t* entry = WorkingPalette + i;
      if (entry[0] < 63) ++entry[0];
      if (entry[1] > 0) --entry[1];
      if (entry[2] > 0) --entry[2];
    }
    WriteDac(WorkingPalette);
  }
}

void FadeToSaved() {
  for (int step = 0; step < FadeSteps; ++step) {
    for (int i = 0; i < PaletteBytes; i += 3) {
      uint8_t* entry = WorkingPalette + i;
      const uint8_t* saved = SavedPalette + i;
      // Red only falls, green and blue only rise: from full red this lands
      // exactly on the saved entry.
      if (saved[0] < entry[0]) --entry[0];
      if (entry[1] < saved[1]) ++entry[1];
      if (entry[2] < saved[2]) ++entry[2];
    }
    WriteDac(WorkingPalette);
  }
}
