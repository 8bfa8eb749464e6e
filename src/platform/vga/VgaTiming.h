// Frame timing derived from the registers: dot clock from the misc output,
// character width from the sequencer, totals and retrace from the CRTC.
#pragma once

#include <cstdint>

#include "platform/vga/VgaCrtc.h"
#include "platform/vga/VgaSequencer.h"

namespace pc {

struct FrameTiming {
  double DotClockHz = 0;
  int DotsPerLine = 0;
  int LinesPerFrame = 0;
  int RetraceLines = 0;
  double LineNs = 0;
  int64_t FrameNs = 0;
  int64_t RetraceNs = 0;
  double RefreshHz = 0;
};

FrameTiming ComputeFrameTiming(uint8_t miscOutput, const VgaSequencer& seq, const VgaCrtc& crtc);

}  // namespace pc
