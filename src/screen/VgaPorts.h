// The VGA's I/O ports and the waits on its vertical retrace, for the palette
// fades and the VGA layer.
#pragma once

#include <cstdint>

#include "platform/Platform.h"

constexpr uint16_t AttributeWrite = 0x3C0;  // index and data by turns
constexpr uint16_t MiscOutputWrite = 0x3C2;
constexpr uint16_t SequencerIndex = 0x3C4;
constexpr uint16_t DacWriteIndex = 0x3C8;
constexpr uint16_t DacData = 0x3C9;
constexpr uint16_t CrtcIndex = 0x3D4;
constexpr uint16_t CrtcData = 0x3D5;
constexpr uint16_t InputStatus1 = 0x3DA;  // a read also resets the attribute flip-flop
constexpr uint8_t VerticalRetrace = 0x08;  // bit of InputStatus1

inline bool InRetrace() { return (InPort(InputStatus1) & VerticalRetrace) != 0; }

// Returns at once inside a retrace already under way.
inline void WaitInRetrace() {
  while (!InRetrace()) Idle();
}

inline void WaitOutOfRetrace() {
  while (InRetrace()) Idle();
}

// Returns at the start of a vertical retrace: one already begun is waited
// out, so that what follows starts at the top of a blanking interval.
inline void WaitVerticalRetrace() {
  WaitOutOfRetrace();
  WaitInRetrace();
}
