#include "platform/vga/VgaTiming.h"

#include <cmath>

namespace pc {

FrameTiming ComputeFrameTiming(uint8_t miscOutput, const VgaSequencer& seq, const VgaCrtc& crtc) {
  FrameTiming t;
  // Misc output bits 2-3: 0 the 25.175 MHz clock, 1 the 28.322 MHz clock;
  // the external clocks of 2 and 3 are taken as the first.
  t.DotClockHz = ((miscOutput >> 2) & 0x03) == 1 ? 28.322e6 : 25.175e6;
  if (seq.HalfDotClock()) t.DotClockHz /= 2;
  t.DotsPerLine = crtc.HorizontalTotalChars() * seq.DotsPerChar();
  t.LinesPerFrame = crtc.VerticalTotalLines();
  t.RetraceLines = crtc.VerticalRetraceLines();
  if (t.RetraceLines >= t.LinesPerFrame) t.RetraceLines = 1;
  t.LineNs = t.DotsPerLine * 1e9 / t.DotClockHz;
  t.FrameNs = std::llround(t.LineNs * t.LinesPerFrame);
  t.RetraceNs = std::llround(t.LineNs * t.RetraceLines);
  if (t.RetraceNs < 1) t.RetraceNs = 1;
  t.RefreshHz = 1e9 / (t.LineNs * t.LinesPerFrame);
  return t;
}

}  // namespace pc
