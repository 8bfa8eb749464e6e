/*
 * Builds the record by appending field after field to one string, texts through Put and numbers
 * through PutWord. The order of the appends is the layout, so a field moved or resized shifts all
 * that follow it.
 */
#include "support/SauceMaker.h"

namespace testing_support {

namespace {

void Put(std::string& out, const std::string& text, std::size_t size, char pad) {
  std::string field = text.substr(0, size);
  field.resize(size, pad);
  out += field;
}

// Lowest byte first: 80 in 2 bytes becomes 50h 00h.
void PutWord(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += char(value >> (8 * i) & 0xFF);
}

}  // namespace

std::string SauceBytes(const SauceFields& f) {
  std::string out;
  if (!f.Comments.empty()) {
    out += f.CommentId ? "COMNT" : "CMNT!";
    for (const std::string& line : f.Comments) Put(out, line, 64, f.Pad);
  }
  out += "SAUCE00";
  Put(out, f.Title, 35, f.Pad);
  Put(out, f.Author, 20, f.Pad);
  Put(out, f.Group, 20, f.Pad);
  Put(out, f.Date, 8, f.Pad);
  PutWord(out, 1234, 4);
  out += char(f.DataType);
  out += char(f.FileType);
  PutWord(out, f.TInfo1, 2);
  PutWord(out, f.TInfo2, 2);
  PutWord(out, f.TInfo3, 2);
  PutWord(out, f.TInfo4, 2);
  // A count of 0 or more is written as given, even where it disagrees with the block above.
  out += char(f.CommentCount >= 0 ? f.CommentCount : int(f.Comments.size()));
  out += char(f.Flags);
  Put(out, f.FontName, 22, '\0');
  return out;
}

std::string WithSauce(const std::string& art, const SauceFields& fields, bool eof) {
  return art + (eof ? "\x1A" : "") + SauceBytes(fields);
}

}  // namespace testing_support
