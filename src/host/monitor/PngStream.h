// A PNG written band by band, for pictures too tall to hold whole: a
// picture of at most sixteen colours, four bits a dot.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace pc {

class PngStream {
 public:
  PngStream() = default;
  ~PngStream();
  PngStream(const PngStream&) = delete;
  PngStream& operator=(const PngStream&) = delete;

  // A text chunk: a keyword ("Title", "Author", ...) and its UTF-8 text.
  using Text = std::pair<std::string, std::string>;
  // Starts the PNG in an open file: the size, the colours (0xRRGGBB, at most
  // 16) the dots are numbers of, and the texts to carry before the picture.
  bool Begin(std::FILE* file, int width, int height, const std::vector<uint32_t>& palette,
             const std::vector<Text>& texts = {});
  // The next lines, top to bottom: (width + 1) / 2 bytes a line, two dots a
  // byte, the left one in the high four bits.
  bool Write(const uint8_t* lines, int count);
  // Ends the PNG once every line is written; false if anything failed. The
  // file stays open: it is the caller's.
  bool Finish();

 private:
  void Abandon();

  std::FILE* file_ = nullptr;
  void* png_ = nullptr;   // png_structp
  void* info_ = nullptr;  // png_infop
  int width_ = 0, height_ = 0, written_ = 0;
  bool failed_ = false;
};

}  // namespace pc
