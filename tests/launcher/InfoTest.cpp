// --info: a file's SAUCE record read on a machine of its own and told in
// words and as JSON; and the record's texts in --render's PNG.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "launcher/Info.h"
#include "launcher/Render.h"
#include "support/SauceMaker.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::SauceFields;
using testing_support::TempDir;
using testing_support::WithSauce;

// Files with known SAUCE records are written to a temporary directory, read through the `Place`
// built here, and the words or JSON told about them compared in full, spacing included. One test
// hands over the bytes in the `Place` instead, and the last renders pictures and takes the PNG's
// text chunks apart. Most tests share the record from `Dawn`, so a change there alters several
// expected texts. The directory must exist, as `canonical` throws otherwise; the named file need
// not.
launcher::Place FileIn(const TempDir& dir, const std::string& name) {
  launcher::Place place;
  place.Is = launcher::Place::Kind::File;
  place.Directory = fs::canonical(dir.Path()).string();
  place.Name = name;
  return place;
}

// Date, data type, file type, width and font stay at the defaults of `SauceFields`, so the
// expected 1996-04-12, ANSI, 80 columns and IBM VGA come from there. The quotes and the backslash
// are here for the JSON escaping.
SauceFields Dawn() {
  SauceFields f;
  f.Title = "Kestrel \"at\" dawn \xB0\xB1\xB2";  // the shades, in code page 437
  f.Author = "mortis";
  f.Group = "back\\slash";
  // 0x13 is binary 10011: bit 0 gives iCE colours, bits 1-2 hold 1 for 8-pixel letters, and bits
  // 3-4 hold 2 for square pixels. The JSON shows the same byte as 19.
  f.Flags = 0x13;
  f.TInfo2 = 42;
  // Byte 1 is a smiling face in code page 437, so it must come out as U+263A and not as a control
  // byte.
  f.Comments = {"drawn for the pack", "\x01 greets"};
  return f;
}

TEST(Info, TellsTheRecordInWords) {
  TempDir dir;
  dir.Write("dawn.ans", WithSauce("art", Dawn()));
  dir.Write("plain.ans", "no record here");
  SauceFields bin;
  bin.Title = "Wide";
  bin.DataType = 5;
  // For binary text the file type holds half the width: 80 here is told as 160 columns.
  bin.FileType = 80;
  // Only the iCE bit is set; the zero spacing and aspect fields must be told as not given.
  bin.Flags = 0x01;
  bin.FontName = "";
  dir.Write("wide.bin", WithSauce("cells", bin));
  SauceFields rip;
  rip.Author = "someone";
  rip.Date = "";
  rip.FileType = 3;
  dir.Write("rip.rip", WithSauce("!|", rip));

  EXPECT_EQ(launcher::SauceText("dawn.ans", launcher::ReadSauceOf(FileIn(dir, "dawn.ans"))),
            "dawn.ans\n"
            "  Title:     Kestrel \"at\" dawn \u2591\u2592\u2593\n"
            "  Author:    mortis\n"
            "  Group:     back\\slash\n"
            "  Date:      1996-04-12\n"
            "  Type:      character, ANSI\n"
            "  Size:      80 columns, 42 rows\n"
            "  Flags:     iCE colours (bright backgrounds), 8-pixel letters, square pixels\n"
            "  Font:      IBM VGA\n"
            "  Comments:  drawn for the pack\n"
            "             \u263A greets\n");
  EXPECT_EQ(launcher::SauceText("plain.ans", launcher::ReadSauceOf(FileIn(dir, "plain.ans"))),
            "plain.ans: no SAUCE record\n");
  EXPECT_EQ(launcher::SauceText("wide.bin", launcher::ReadSauceOf(FileIn(dir, "wide.bin"))),
            "wide.bin\n"
            "  Title:     Wide\n"
            "  Author:    (none)\n"
            "  Group:     (none)\n"
            "  Date:      1996-04-12\n"
            "  Type:      binary text, 160 columns\n"
            "  Size:      160 columns, height not given\n"
            "  Flags:     iCE colours (bright backgrounds), letter spacing not given, aspect ratio not given\n"
            "  Font:      not given\n");
  // A kind of file the flags mean nothing for has none told.
  EXPECT_EQ(launcher::SauceText("rip.rip", launcher::ReadSauceOf(FileIn(dir, "rip.rip"))),
            "rip.rip\n"
            "  Title:     (none)\n"
            "  Author:    someone\n"
            "  Group:     (none)\n"
            "  Date:      (none)\n"
            "  Type:      character, RIP script\n"
            "  Size:      width not given, height not given\n");
}

TEST(Info, GivesOneJsonObjectALineWithItsTextsEscaped) {
  TempDir dir;
  dir.Write("dawn.ans", WithSauce("art", Dawn()));
  dir.Write("plain.ans", "");
  // The final newline belongs to the expected text, as each object ends its own line.
  EXPECT_EQ(launcher::SauceJson("dawn.ans", launcher::ReadSauceOf(FileIn(dir, "dawn.ans"))),
            "{\"file\":\"dawn.ans\",\"sauce\":{\"title\":\"Kestrel \\\"at\\\" dawn \u2591\u2592\u2593\","
            "\"author\":\"mortis\",\"group\":\"back\\\\slash\",\"date\":\"19960412\",\"dataType\":1,"
            "\"dataTypeName\":\"character\",\"fileType\":1,\"fileTypeName\":\"ANSI\",\"width\":80,\"height\":42,"
            "\"tinfo\":[80,42,0,0],\"flags\":19,\"iceColours\":true,\"letterSpacing\":8,\"aspectRatio\":\"square\","
            "\"font\":\"IBM VGA\",\"comments\":[\"drawn for the pack\",\"\u263A greets\"]}}\n");
  // The name as the user gave it: control bytes escaped, bytes that are no
  // UTF-8 replaced, so that the line stays JSON.
  launcher::SauceInfo none;
  EXPECT_EQ(launcher::SauceJson("a\tb\x1B\xFF\xC3\xA9.ans", none),
            "{\"file\":\"a\\u0009b\\u001b\uFFFD\u00E9.ans\",\"sauce\":null}\n");
  EXPECT_EQ(launcher::SauceJson("plain.ans", launcher::ReadSauceOf(FileIn(dir, "plain.ans"))),
            "{\"file\":\"plain.ans\",\"sauce\":null}\n");
}

// '-': the bytes read from standard input, a file the host does not have.
TEST(Info, ReadsTheRecordOfStandardInput) {
  TempDir dir;
  launcher::Place input = FileIn(dir, "STDIN");
  input.FromInput = true;
  input.Bytes = std::make_shared<const std::string>(WithSauce("art", Dawn()));
  const launcher::SauceInfo info = launcher::ReadSauceOf(input);
  EXPECT_EQ(info.ExitCode, 0) << info.Message;
  // Fatal, because the next check dereferences the optional.
  ASSERT_TRUE(info.Record.has_value());
  EXPECT_EQ(info.Record->Author.Str(), "mortis");
  EXPECT_EQ(info.Comments.Lines, 2);
  // The name is only a label: reading must not leave a file called STDIN on the host.
  EXPECT_FALSE(fs::exists(dir.Path() / "STDIN"));
}

// The PNG's text chunks, keyword and text (tEXt in Latin-1, iTXt in UTF-8).
std::vector<std::pair<std::string, std::string>> TextChunks(const std::string& png) {
  std::vector<std::pair<std::string, std::string>> texts;
  // Chunks start after the 8-byte signature. Each takes 12 bytes beside its data: length, type and
  // CRC, four bytes apiece.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    // Going through unsigned char keeps bytes from 0x80 up from being sign-extended, which would
    // spoil the length.
    const auto byte = [&](std::size_t i) { return uint32_t(static_cast<unsigned char>(png[i])); };
    // PNG lengths are big-endian: 00 00 01 02 gives 258.
    const uint32_t length = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
    const std::string type = png.substr(at + 4, 4);
    const std::string body = png.substr(at + 8, length);
    // Ends the keyword in text chunks; for other types the value means nothing and is not used.
    const std::size_t nul = body.find('\0');
    if (type == "tEXt") {
      std::string utf8;
      for (char c : body.substr(nul + 1)) {
        const auto b = static_cast<unsigned char>(c);
        // Latin-1 bytes from 0x80 up become two UTF-8 bytes: E4 gives C3 (C0 | 3) and A4 (80 |
        // 24).
        if (b < 0x80) utf8 += c;
        else utf8 += {char(0xC0 | b >> 6), char(0x80 | (b & 0x3F))};
      }
      texts.emplace_back(body.substr(0, nul), utf8);
    } else if (type == "iTXt") {
      // keyword NUL, compression flag and method, language NUL, translated keyword NUL, text
      std::size_t text = nul + 3;
      // Steps over the language and then the translated keyword; either may be empty, as the
      // search begins on its first byte. What follows is taken as uncompressed text.
      text = body.find('\0', text) + 1;
      text = body.find('\0', text) + 1;
      texts.emplace_back(body.substr(0, nul), body.substr(text));
    }
    // Moves past the data and the CRC, which is not checked.
    at += 12 + length;
  }
  return texts;
}

// Title and group differ in what Latin-1 can hold, but `TextChunks` returns both chunk kinds as
// UTF-8, so the comparison does not depend on which kind was written.
TEST(Info, RenderWritesTitleAuthorAndGroupIntoThePng) {
  TempDir dir;
  SauceFields f = Dawn();
  f.Group = "Blocktronics \x84";  // an a umlaut, which Latin-1 holds
  dir.Write("dawn.ans", WithSauce("\x1B[1;44mART", f));
  dir.Write("plain.ans", "\x1B[1;44mART");
  launcher::RenderJob job;
  job.File = FileIn(dir, "dawn.ans");
  job.Output = (dir.Path() / "dawn.png").string();
  ASSERT_EQ(launcher::RenderToPng(job).ExitCode, 0);
  using Texts = std::vector<std::pair<std::string, std::string>>;
  // The order of the chunks is compared too, and the group is expected under the keyword
  // Description. The record's comments must not appear.
  EXPECT_EQ(TextChunks(testing_support::ReadFile(job.Output)),
            (Texts{{"Title", "Kestrel \"at\" dawn \u2591\u2592\u2593"},
                   {"Author", "mortis"},
                   {"Description", "Blocktronics \u00E4"}}));
  job.File = FileIn(dir, "plain.ans");
  job.Output = (dir.Path() / "plain.png").string();
  ASSERT_EQ(launcher::RenderToPng(job).ExitCode, 0);
  // Without a record there must be no text chunk at all, not even an empty title.
  EXPECT_TRUE(TextChunks(testing_support::ReadFile(job.Output)).empty());
}

}  // namespace
