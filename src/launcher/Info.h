// --info: what a file's SAUCE record says, in words or as JSON, read on a
// machine of its own through the program's own reader.
#pragma once

#include <optional>
#include <string>

#include "launcher/Places.h"
#include "screen/FileWidth.h"
#include "screen/Sauce.h"

namespace launcher {

struct SauceInfo {
  std::optional<SauceRecord> Record;  // none: the file has no record
  SauceComments Comments;
  int ExitCode = 0;     // a run-time error of the machine that read it
  std::string Message;
};

// The record of a file, read as the program reads it.
SauceInfo ReadSauceOf(const Place& file);

// The words a user reads: a few lines, or "no SAUCE record". `shown` is the
// file as the user named it. UTF-8, control bytes made harmless.
std::string SauceText(const std::string& shown, const SauceInfo& info);
// One JSON object on one line.
std::string SauceJson(const std::string& shown, const SauceInfo& info);

// Words for the record's fields.
std::string DataTypeName(uint8_t dataType);
std::string FileTypeName(uint8_t dataType, uint8_t fileType);
// The picture's width and height in characters, 0 where not given.
void SauceSize(const SauceRecord& record, int& width, int& height);
// The width the record gives by the viewers' rule, and whether they cut it.
PictureWidth ShownWidth(const SauceRecord& record);
// Whether the flags mean anything for this kind of file.
bool SauceHasFlags(const SauceRecord& record);
// What the text says after the font's name when the viewers cannot show
// that font and draw the VGA's code page 437 letters instead; "" when they
// can.
std::string FontFallback(const SauceRecord& record);
// A code page 437 text as UTF-8.
std::string Utf8Of(std::string_view cp437);

}  // namespace launcher
