// The monitor: turns what the VGA shows into pixels, as a VGA on a 4:3
// screen would: 720x400 for the text modes, the mode's own size for graphics.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Display.h"

namespace pc {

class Machine;

Picture ComposePicture(const DisplayState& display);
// The same into a picture whose pixel buffer is reused from frame to frame.
void ComposePicture(const DisplayState& display, Picture& picture);

// The picture at the mode's own size, as png: captures it: a doubled line
// of a graphics mode is one line of the mode.
void ComposeModePicture(const DisplayState& display, Picture& picture);

// The sixteen colours of a text mode as 0xRRGGBB: the attribute palette
// through the DAC.
void AttributeColours(const DisplayState& display, uint32_t colours[16]);

// A fingerprint of everything the picture is made of (cells, font, colours,
// cursor and blink phase, or the shown bytes of the planes): when it is
// unchanged the picture is too, so a front end can skip the frame.
uint64_t DisplayFingerprint(const DisplayState& display);

// What a front end asks before it draws a frame: does it show anything new?
class FrameChangeDetector {
 public:
  // True when the frame differs from the last one asked about, or there was
  // none; `extra` is what else the front end's picture depends on.
  bool Changed(const DisplayState& display, uint64_t extra = 0);
  // The next frame counts as new (the picture was lost or resized).
  void Forget() { known_ = false; }
  // A frame was asked about since the start or the last Forget.
  bool Seen() const { return known_; }

 private:
  bool known_ = false;
  uint64_t last_ = 0;
};

// Writes a picture as PNG, replacing the file as ReplaceFile does
// (host/monitor/Capture.h); false, and why when asked, when it was not written.
bool WritePng(const std::string& path, const Picture& picture, std::string* why = nullptr);

// What png: in a key script does: the picture on the monitor now; "" or why
// it was not written.
std::string CapturePng(Machine& machine, const std::string& path);

}  // namespace pc
