// SAUCE records made by the tests: the 128 bytes at the end of a file, with
// texts padded as the test says, and the comment block before them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct SauceFields {
  std::string Title, Author, Group, Date = "19960412";
  uint8_t DataType = 1, FileType = 1;
  uint16_t TInfo1 = 80, TInfo2 = 25, TInfo3 = 0, TInfo4 = 0;
  uint8_t Flags = 0;
  std::string FontName = "IBM VGA";
  char Pad = ' ';  // what fills the texts: ' ' or '\0'
  std::vector<std::string> Comments;
  int CommentCount = -1;  // what the record says; -1: as many as Comments holds
  bool CommentId = true;  // the block begins "COMNT"
};

// The comment block (when there are comments) and the record.
std::string SauceBytes(const SauceFields& fields);
// `art`, the end-of-file byte 1Ah when asked for, and the record.
std::string WithSauce(const std::string& art, const SauceFields& fields, bool eof = true);

}  // namespace testing_support
