// The VGA: its register units, the misc output register, input status 1 and
// the display memory, joined at the I/O ports; and the frame clock that
// raises the vertical retrace once per frame.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Display.h"
#include "platform/vga/VgaAttribute.h"
#include "platform/vga/VgaCrtc.h"
#include "platform/vga/VgaDac.h"
#include "platform/vga/VgaGraphics.h"
#include "platform/vga/VgaMemory.h"
#include "platform/vga/VgaSequencer.h"
#include "platform/vga/VgaTiming.h"

namespace pc {

class VgaAdapter {
 public:
  enum Port : uint16_t {
    AttributeIndexData = 0x3C0,
    AttributeRead = 0x3C1,
    MiscOutputWrite = 0x3C2,  // read: input status 0
    SequencerIndex = 0x3C4,
    SequencerData = 0x3C5,
    DacPixelMask = 0x3C6,
    DacReadIndex = 0x3C7,  // read: DAC state
    DacWriteIndex = 0x3C8,
    DacData = 0x3C9,
    FeatureControlRead = 0x3CA,
    MiscOutputRead = 0x3CC,
    GraphicsIndex = 0x3CE,
    GraphicsData = 0x3CF,
    CrtcIndex = 0x3D4,
    CrtcData = 0x3D5,
    InputStatus1 = 0x3DA,  // write: feature control
    MonoCrtcIndex = 0x3B4,
    MonoCrtcData = 0x3B5,
    MonoInputStatus1 = 0x3BA,
  };

  static bool Handles(uint16_t port) { return (port >= 0x3C0 && port <= 0x3DF) || (port >= 0x3B0 && port <= 0x3BF); }
  void WritePort(uint16_t port, uint8_t value);
  uint8_t ReadPort(uint16_t port, int64_t now);

  // Input status 1 bit 3, from the machine clock.
  bool InVerticalRetrace(int64_t now) const { return now >= retraceStart_ && now < retraceEnd_; }
  int64_t RetraceEnd() const { return retraceEnd_; }

  // Frame clock. Reset at boot; NextEvent is the next retrace start or end
  // after now; Advance handles the events due at now and tells whether a new
  // frame (retrace start) began.
  void ResetFrameClock(int64_t now);
  int64_t NextEvent(int64_t now) const;
  bool Advance(int64_t now);
  uint64_t Frames() const { return frames_; }
  // When a frame after the last one begun (numbered as Frames() counts) ends
  // its retrace and is shown, with the timing in force now.
  int64_t ShownAt(uint64_t frame) const;
  // The first frame after the last one begun that looks different with no
  // write to the VGA: the next toggle of a cursor or of blinking cells that
  // the screen shows. NoPhaseChange when nothing on it changes by itself.
  static constexpr uint64_t NoPhaseChange = ~uint64_t(0);
  uint64_t NextPhaseChange() const;
  FrameTiming Timing() const { return ComputeFrameTiming(misc_, seq, crtc); }

  uint8_t MiscOutput() const { return misc_; }
  void SetMiscOutput(uint8_t value) { misc_ = value; }
  uint16_t LatchedStartAddress() const { return latchedStart_; }
  void LatchStartAddress() { latchedStart_ = crtc.StartAddress(); }

  bool GraphicsShown() const { return gc.GraphicsMode() || attr.GraphicsMode(); }
  // Text memory that the graphics controller maps: B000h or B800h.
  uint8_t* MappedText() { return gc.MemoryMap() == 2 ? memory.MonoText() : memory.ColourText(); }
  const uint8_t* MappedText() const { return gc.MemoryMap() == 2 ? memory.MonoText() : memory.ColourText(); }

  // What the monitor shows, from the registers and memory alone.
  DisplayState Display() const;

  VgaSequencer seq;
  VgaCrtc crtc;
  VgaAttribute attr;
  VgaGraphics gc;
  VgaDac dac;
  VgaMemory memory;

 private:
  // The glyphs of a font map at this height, from the character generator.
  const uint8_t* FontFor(int map, int charHeight) const;

  uint8_t misc_ = 0x67;
  uint8_t featureControl_ = 0;
  uint16_t latchedStart_ = 0;
  uint64_t frames_ = 0;
  int64_t retraceStart_ = -1;
  int64_t retraceEnd_ = -1;
  int64_t nextRetrace_ = 0;
  // Glyphs cut to the shown character height, rebuilt when either changes.
  // One for each font the screen may show: the maps of attribute bit 3 clear and set.
  struct FontCache {
    std::vector<uint8_t> Glyphs;
    uint32_t Version = ~0u;
    int Height = 0;
    int Map = -1;
  };
  mutable FontCache fontCaches_[2];
  // The shown cells of a text line longer than the screen (the offset
  // register's pitch), or panned by pixels: gathered row by row, the panned
  // ones one cell wider.
  mutable std::vector<uint8_t> textShown_;
  mutable std::vector<uint8_t> textPanned_;
};

}  // namespace pc
