// The picture in a terminal that speaks the kitty graphics protocol (kitty,
// WezTerm, Konsole, Ghostty): the whole frame sent once as an image (a
// palette PNG, as the monitor's pictures have at most 256 colours), then
// for each frame only the rectangles that changed, as small images placed
// over it. Images that nothing shows any more are deleted, and once the
// small ones add up to a frame the next change sends the frame whole again,
// so the terminal never holds more than about two frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/terminal/TerminalPixels.h"

namespace pc {

class KittyEncoder {
 public:
  // Deletes every image of this screen, ours or not.
  static constexpr const char* DeleteAll = "\x1b_Ga=d,d=A,q=2\x1b\\";
  // The same on the way out, after what ends a frame left unfinished: a
  // string terminator for a command cut short, a last, empty chunk for an
  // image cut short (alone, a quiet command that does nothing).
  static constexpr const char* Leave = "\x1b\\\x1b_Gm=0,q=2;\x1b\\\x1b_Ga=d,d=A,q=2\x1b\\";

  // The terminal's screen is unknown: the next frame clears it and is sent whole.
  void Invalidate() { valid_ = false; }

  // Appends what brings the terminal from the last frame to this one, as
  // one synchronized update; nothing when nothing changed.
  void Encode(const Picture& canvas, const PixelPlace& place, std::string& out);

  // The images the terminal holds for us now.
  std::size_t LiveImages() const { return live_.size(); }

 private:
  struct Image {
    uint32_t Id;
    PixelRect Rect;
  };
  // Transmits rect of the canvas as a new image placed where it belongs.
  void Send(const Picture& canvas, const PixelRect& rect, uint32_t id, int z, std::string& out);
  void Delete(uint32_t id, std::string& out);
  bool Palette(const Picture& canvas, const PixelRect& rect);

  bool valid_ = false;
  Picture shown_;
  PixelPlace place_;
  std::vector<Image> live_;  // the first is the whole frame
  uint32_t nextId_ = 1;
  int nextZ_ = 0;
  int64_t coveredArea_ = 0;  // of the small images still live
  std::vector<PixelRect> rects_;
  std::vector<uint8_t> rowChanged_;
  std::vector<uint8_t> rgb_;
  std::vector<uint8_t> packed_;
  std::vector<uint8_t> indices_;
  std::vector<uint32_t> slotColour_;
  std::vector<uint8_t> slotIndex_;
  std::vector<unsigned char*> rows_;
};

}  // namespace pc
