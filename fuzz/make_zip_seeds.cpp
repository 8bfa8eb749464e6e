// Writes the seed corpus of zip_fuzz: small archives of each kind the drive
// must take, made with the tests' own archive maker (libzip), and streams of
// PKZIP 1's methods, made with the tests' own encoders, for the decoders
// fed straight (the first byte picks the method and implode's flags).
//   build/make_zip_seeds fuzz/corpus/zip
// The same libzip writes the same bytes; another version may write others,
// which serve as well.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/LegacyZip.h"
#include "support/ZipMaker.h"

namespace {

using testing_support::NameCoding;
using testing_support::Implode;
using testing_support::Reduce;
using testing_support::Shrink;
using testing_support::ZipMaker;

// The 1Ah at the end is DOS's end-of-text mark, and the bytes from DBh to B0h are CP437 blocks and
// shades.
const std::string Art = "\x1b[0;1;33mKESTREL\x1b[0m \x1b[44m\xdb\xdb\xb2\xb1\xb0\x1b[0m\r\n\x1b[2;5Hrow two\r\n\x1a";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_zip_seeds DIRECTORY\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out);

  ZipMaker().File("README.NFO", "notes\r\n")
      .Folder("ART/")
      .File("ART/KESTREL.ANS", Art)
      .File("ART/a long name.ans", Art, NameCoding::Guess, true)
      .File("ART/Mixed.Ans", "mixed")
      .File("ART/MIXED.ANS", "upper")
      .Write(out / "plain.zip");
  ZipMaker().File("1990/ACID/X.ANS", Art)
      .File("1990/ICE/Y.ANS", Art)
      .File("1991/Z.NFO", "z")
      .File("./DOT/A.ANS", "a")
      .File("a//b//C.ANS", "c")
      .Write(out / "implied.zip");
  ZipMaker().File("CAF\x90.ANS", "cp437", NameCoding::Cp437)
      .File("\xC9\xCD\xBB.NFO", "box", NameCoding::Cp437)
      .File("caf\xC3\xA9.ans", "utf-8", NameCoding::Utf8)
      .File("longname1.ans", "1")
      .File("longname2.ans", "2")
      .File("LONGNA~1.ANS", "taken")
      .File(".hidden.nfo", "hidden")
      .Write(out / "names.zip");
  ZipMaker().File("../EVIL.ANS", "out")
      .File("/ROOTED.ANS", "out")
      .File("C:DRIVE.ANS", "out")
      .File("ART\\BACK.ANS", "out")
      .Link("LINK.ANS", "/etc/passwd")
      .File("TWIN.ANS", "first")
      .File("TWIX.ANS", "second")
      .File("NEST", "file")
      .File("NEST/INNER.ANS", "under a file")
      .Write(out / "unsafe.zip", {{"TWIX.ANS", "TWIN.ANS"}});
  ZipMaker().Deflated("BADCRC.ANS", Art, true)
      .Encrypted("SECRET.ANS", Art)
      .Raw("IMPLODE.ANS", "imploded?", 6, 300, 0x12345678)
      .Raw("GARBLED.ANS", std::string(64, '\xff'), 8, 500, 0)
      .Deflated("SHORT.ANS", "abc", false, 10)
      .Deflated("LONG.ANS", Art, false, 10)
      .Write(out / "damaged.zip");
  ZipMaker().File("KESTREL.MSK", "*.ANS\r\n*.NFO\n*.DIZ\r*.ASC\x1a*.X\r\n")
      .File("EMPTY.ANS", "")
      .Unsized("ZIP64.ANS", Art)
      .Write(out / "text.zip");
  ZipMaker many;
  for (int i = 0; i < 120; ++i)
    many.File("PACK" + std::to_string(i % 4) + "/file number " + std::to_string(i) + ".ans", std::to_string(i));
  many.Write(out / "many.zip");
  std::string deep;
  for (int i = 0; i < 40; ++i) deep.append(1, 'D').append(std::to_string(i)).append(1, '/');
  ZipMaker().File(deep + "BOTTOM.ANS", Art).Write(out / "deep.zip");
  // Enough art that copies, widened codes and follower sets all come.
  std::string more;
  for (int i = 0; i < 60; ++i)
    more += "\x1b[" + std::to_string(30 + i % 8) + "m" + std::string(std::size_t(i % 13 + 1), char(0xb0 + i % 4)) +
            " line " + std::to_string(i * 7919 % 1000) + "\r\n" + (i % 5 == 0 ? Art : "");
  ZipMaker legacy;
  legacy.Packed("SHRUNK.ANS", more, Shrink(more), 1);
  for (int factor = 1; factor <= 4; ++factor)
    legacy.Packed("REDUCED" + std::to_string(factor) + ".ANS", more, Reduce(more, factor), factor + 1);
  legacy.Packed("PLAIN.ANS", more, Reduce(more, 2, false), 3);
  for (const uint16_t flags : {0, 2, 4, 6})
    legacy.Packed("IMPLODE" + std::to_string(flags) + ".ANS", more, Implode(more, flags), 6, flags);
  legacy.Packed("CUT.ANS", more, Shrink(more).substr(0, 200), 1)
      .Packed("LOCKED.ANS", Art, Implode(Art, 0), 6, 0, true)
      .Packed("BADCRC.ANS", more + "!", Implode(more + "?", 4), 6, 4);
  legacy.Write(out / "legacy.zip");
  const auto raw = [&](const char* name, uint8_t selector, const std::string& stream) {
    std::ofstream(out / name, std::ios::binary) << char(selector) << stream;
  };
  raw("raw-shrink.bin", 0, Shrink(more));
  for (int factor = 1; factor <= 4; ++factor)
    raw(("raw-reduce" + std::to_string(factor) + ".bin").c_str(), uint8_t(factor), Reduce(more, factor));
  for (const uint16_t flags : {0, 2, 4, 6})
    raw(("raw-implode" + std::to_string(flags) + ".bin").c_str(), uint8_t(5 | flags << 3), Implode(more, flags));
  // Names flagged UTF-8 that are not, or hold a control byte; an entry no
  // DOS path reaches.
  std::string tooDeep;
  for (int i = 0; i < 130; ++i) tooDeep += "a/";
  ZipMaker().File("BAD\xC3\xA9.ANS", "not UTF-8", NameCoding::Utf8)
      .File("CTL\xC3\xA9.ANS", "a control byte", NameCoding::Utf8)
      .File(tooDeep + "X.ANS", "too deep")
      .File("KEPT.ANS", Art)
      .Write(out / "flagged.zip", {{"D\xC3\xA9", "D\xFF\xFE"}, {"L\xC3\xA9", "L\x01\x02"}});
  std::ofstream(out / "empty.zip", std::ios::binary) << std::string("PK\x05\x06", 4) + std::string(18, '\0');
  return 0;
}
