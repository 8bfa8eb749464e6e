// The BIOS data area at segment 0040h: the fields this PC's BIOS keeps.
#pragma once

#include <cstdint>
#include <cstring>

namespace pc {

class BiosData {
 public:
  enum Offset : uint16_t {
    KeyboardFlags = 0x17,
    KeyboardHead = 0x1A,       // word: offset of the next key to read
    KeyboardTail = 0x1C,       // word: offset where the next key goes
    KeyboardBuffer = 0x1E,     // 16 words of (character, scan code)
    KeyboardBufferEnd = 0x3E,
    VideoMode = 0x49,
    Columns = 0x4A,            // word
    PageSize = 0x4C,           // word, bytes
    PageStart = 0x4E,          // word
    CursorPositions = 0x50,    // 8 words: column, row of each page
    CursorShape = 0x60,        // end line, then start line
    ActivePage = 0x62,
    CrtcPort = 0x63,           // word
    ModeControl = 0x65,
    PaletteRegister = 0x66,
    TickCount = 0x6C,          // dword
    MidnightFlag = 0x70,
    KeyboardBufferStart = 0x80,  // word
    KeyboardBufferLimit = 0x82,  // word
    RowsMinusOne = 0x84,
    CharacterHeight = 0x85,    // word
    VideoControl = 0x87,
    VideoSwitches = 0x88,
    VgaFlags = 0x89,
  };
  static constexpr int Size = 256;

  void Clear() { std::memset(bytes_, 0, sizeof bytes_); }
  uint8_t* Bytes() { return bytes_; }
  const uint8_t* Bytes() const { return bytes_; }

  uint8_t Byte(uint16_t at) const { return bytes_[at]; }
  void SetByte(uint16_t at, uint8_t v) { bytes_[at] = v; }
  uint16_t Word(uint16_t at) const { return uint16_t(bytes_[at] | (bytes_[at + 1] << 8)); }
  void SetWord(uint16_t at, uint16_t v) {
    bytes_[at] = uint8_t(v);
    bytes_[at + 1] = uint8_t(v >> 8);
  }
  uint32_t Dword(uint16_t at) const { return uint32_t(Word(at)) | (uint32_t(Word(uint16_t(at + 2))) << 16); }
  void SetDword(uint16_t at, uint32_t v) {
    SetWord(at, uint16_t(v));
    SetWord(uint16_t(at + 2), uint16_t(v >> 16));
  }

 private:
  uint8_t bytes_[Size] = {};
};

}  // namespace pc
