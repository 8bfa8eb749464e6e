// The video BIOS (INT 10h) of this PC's VGA: mode sets that program the
// registers with the standard VGA values, the cursor, scrolling, the DAC and
// palette services and the character generator.
#pragma once

#include <cstdint>

#include "platform/Machine.h"
#include "platform/Platform.h"

namespace pc {

void VideoBiosInt10(Machine::Impl& m, Registers& r);
// AH=00h: false for a mode this BIOS does not have (nothing changes then).
bool VideoBiosSetMode(Machine::Impl& m, uint8_t mode);
// The palette a mode set loads: the 16 text colours in entries 0-15, the EGA
// colours of the attribute palette in 16-63 (so 14h is brown and 38h-3Fh are
// the bright colours), and a grey ramp above.
void DefaultDac(uint8_t rgb[768]);

}  // namespace pc
