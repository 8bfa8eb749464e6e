// The record an artist's tool leaves at the end of a file: 128 bytes that
// begin "SAUCE", often after a 1Ah and a block of comment lines. It names the
// picture, its author and group, and says how the picture wants to be shown.
// Read through DOS like any file; bytes that do not form a record are no
// record at all, never a failure.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Platform.h"

constexpr uint16_t SauceBytes = 128;
constexpr uint16_t SauceCommentBytes = 64;  // one comment line
constexpr int SauceMaxComments = 255;

// Data types, and the file types of the character data type.
constexpr uint8_t SauceDataNone = 0;
constexpr uint8_t SauceDataCharacter = 1;
constexpr uint8_t SauceDataBinaryText = 5;
constexpr uint8_t SauceDataXBin = 6;
constexpr uint8_t SauceFileAscii = 0;
constexpr uint8_t SauceFileAnsi = 1;
constexpr uint8_t SauceFileAnsiMation = 2;

// TFlags.
constexpr uint8_t SauceIceColours = 0x01;      // bit 7 is a bright background, not blink
constexpr uint8_t SauceSpacingMask = 0x06;
constexpr uint8_t SauceSpacing8 = 0x02;        // 8-pixel letters
constexpr uint8_t SauceSpacing9 = 0x04;        // the VGA's 9 pixels
constexpr uint8_t SauceAspectMask = 0x18;
constexpr uint8_t SauceAspectStretched = 0x08; // as a 4:3 CRT shows it
constexpr uint8_t SauceAspectSquare = 0x10;    // square pixels

// The texts are code page 437, without their padding (trailing blanks and
// NULs, and anything after a NUL).
struct SauceRecord {
  ShortText<35> Title;
  ShortText<20> Author;
  ShortText<20> Group;
  ShortText<8> Date;          // "CCYYMMDD" as written
  uint32_t FileSize = 0;      // as written; often wrong
  uint8_t DataType = 0;
  uint8_t FileType = 0;
  uint16_t TInfo1 = 0, TInfo2 = 0, TInfo3 = 0, TInfo4 = 0;
  uint8_t CommentLines = 0;   // as written; the block may still be missing
  uint8_t Flags = 0;
  ShortText<22> FontName;     // TInfoS
};

// The comment block, when asked for. Lines is 0 when the record counts none
// or its block does not begin with "COMNT".
struct SauceComments {
  int Lines = 0;
  ShortText<64> Line[SauceMaxComments];
};

// The record of the file `name` (a DOS name, as for DosOpenFile); false, and
// the record left as it was, when the file has none or cannot be read. With
// `comments`, the comment lines too.
bool ReadSauce(std::string_view name, SauceRecord& record, SauceComments* comments = nullptr);

// The same on bytes already read: `last` is the file's last 128 bytes and
// `fileSize` the whole file's (for whether the comments it counts fit).
bool ParseSauce(const uint8_t* last, uint32_t fileSize, SauceRecord& record);
