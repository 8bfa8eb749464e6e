// The ROM fonts from console-font files: PSF1 and PSF2, plain or gzip, both
// sizes put together from a code page 865 font and glyphs of other files,
// and Kestrel's own font with a reason whenever a file is missing or broken.
// Fixtures are made here.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include "platform/Machine.h"
#include "platform/vga/PsfFont.h"
#include "platform/vga/RomFonts.h"
#include "support/VirtualPc.h"

namespace {

using testing_support::TempDir;

uint8_t Line(int code, int line, int seed) { return uint8_t(code * 7 + line * 13 + seed * 101); }

// Glyph after glyph, one byte for each line. For glyphs wider than eight dots the caller passes
// the bytes per glyph as the height.
std::string Glyphs(int count, int height, int seed) {
  std::string bytes;
  for (int c = 0; c < count; ++c)
    for (int y = 0; y < height; ++y) bytes += char(Line(c, y, seed));
  return bytes;
}

// Lowest byte first: 0x864AB572 becomes 72 B5 4A 86. The braces make a string of exactly four
// chars, so zero bytes are kept.
std::string Le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// PSF1: magic, mode (1: 512 glyphs, 2: a Unicode table follows), height.
std::string Psf1(int height, int seed, bool table = false, bool wide = false) {
  const int count = wide ? 512 : 256;
  std::string bytes = {0x36, 0x04, char((wide ? 1 : 0) | (table ? 2 : 0)), char(height)};
  bytes += Glyphs(count, height, seed);
  // Each glyph's entry is one 16-bit code, low byte first, ended by FFFF: glyph 300 is 2C 01 FF
  // FF.
  if (table)
    for (int c = 0; c < count; ++c) bytes += std::string{char(c), char(c >> 8), char(0xFF), char(0xFF)};
  return bytes;
}

// The header size is only announced: 32 header bytes are written whatever it says. With 40, a
// reader starts eight bytes into the glyphs and takes the last eight from the table behind them,
// so such a font needs the table to be long enough.
std::string Psf2(int height, int seed, int count = 256, int width = 8, uint32_t headerSize = 32, bool table = false) {
  // The fields in order: magic, version, header size, flags (1: a table follows), glyph count,
  // bytes per glyph, height, width. Rows are rounded up to whole bytes, so 16 lines of nine dots
  // take 32 bytes.
  std::string bytes = Le32(0x864AB572) + Le32(0) + Le32(headerSize) + Le32(table ? 1 : 0) + Le32(uint32_t(count)) +
                      Le32(uint32_t(height * ((width + 7) / 8))) + Le32(uint32_t(height)) + Le32(uint32_t(width));
  bytes += Glyphs(count, height * ((width + 7) / 8), seed);
  // Entries are UTF-8 ended by FF. Codes from 128 on become a question mark, so each entry stays
  // one valid byte.
  if (table)
    for (int c = 0; c < count; ++c) bytes += std::string{char(c < 128 ? c : 0x3F), char(0xFF)};
  return bytes;
}

// Window bits of 15 + 16 ask zlib for a gzip wrapper instead of its own. The output has room for
// the worst case, so a single Z_FINISH call must reach the stream's end; total_out then trims the
// rest. The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
std::string Gzip(const std::string& bytes) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&z, uLong(bytes.size())) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = uInt(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

TEST(PsfFile, ReadsEveryFormPlainAndCompressed) {
  struct Case {
    const char* Name;
    std::string Bytes;
    int Height, Count;
  };
  const Case cases[] = {
      {"PSF1", Psf1(16, 1), 16, 256},
      {"PSF1 with a Unicode table", Psf1(16, 2, true), 16, 256},
      {"PSF1 of 512 glyphs with a table", Psf1(8, 3, true, true), 8, 512},
      {"PSF2", Psf2(8, 4), 8, 256},
      {"PSF2 with a longer header and a table", Psf2(14, 5, 300, 8, 40, true), 14, 300},
  };
  TempDir dir;
  for (const Case& c : cases) {
    for (bool compressed : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (compressed ? ", gzip" : ", plain"));
      // The name is the same for both forms, so the reader has to tell them apart by content.
      const auto path = dir.Write("font.psf", compressed ? Gzip(c.Bytes) : c.Bytes);
      pc::PsfFont font;
      ASSERT_EQ(pc::ReadPsfFile(path.string(), font), "");
      EXPECT_EQ(font.Height, c.Height);
      EXPECT_EQ(font.Count, c.Count);
      // PSF1 starts with 0x36 and has a 4-byte header; for PSF2 the low byte of the size field at
      // offset 8 is enough, the sizes here being 32 and 40.
      const std::size_t header = c.Bytes[0] == 0x36 ? 4 : std::size_t(uint8_t(c.Bytes[8]));
      // The Unicode table must not end up among the glyphs: 512 glyphs of 8 lines are exactly 4096
      // bytes.
      EXPECT_EQ(std::string(font.Glyphs.begin(), font.Glyphs.end()), c.Bytes.substr(header, std::size_t(c.Count * c.Height)));
    }
  }
}

TEST(PsfFile, BrokenFilesAreRefusedWithAReason) {
  const std::string good = Gzip(Psf1(16, 1));
  std::string badCheck = good;
  // The trailer is eight bytes, CRC first and then the length, so the sixth byte from the end lies
  // within the CRC.
  badCheck[badCheck.size() - 6] ^= 0x5A;  // the CRC of the trailer
  std::string garbled = good;
  // The gzip header written here carries no name or extra field and is ten bytes long, so the
  // deflate data starts at offset 10.
  garbled[10] = char(0xFF);  // the first deflate block's header: a type that does not exist
  struct Case {
    const char* Name;
    std::string Bytes;
    const char* Says;
  };
  // Each text is a fragment to be found in the reason. The last case packs two mebibytes of zeros
  // into a small file, so the limit has to hold for the unpacked bytes.
  const Case cases[] = {
      {"empty", "", "not a PSF font file"},
      {"text", "This is not a font.\n", "not a PSF font file"},
      {"PSF1 cut short", Psf1(16, 1).substr(0, 4 + 100 * 16), "cut short: 256 glyphs announced, 100 there"},
      {"PSF1 of no height", Psf1(0, 1), "glyphs 0 lines high"},
      {"compressed, cut short", good.substr(0, good.size() / 2), "compressed data cut short"},
      {"compressed, its check broken", badCheck, "damaged compressed data (incorrect data check)"},
      {"compressed, its data garbled", garbled, "damaged compressed data (invalid "},
      {"PSF2 nine dots wide", Psf2(16, 1, 256, 9), "glyphs 9 dots wide, not 8"},
      {"PSF2 header past the end", Psf2(16, 1, 256, 8, 1u << 30), "damaged PSF2 header"},
      {"PSF2 header shorter than its fields", Psf2(16, 1, 256, 8, 16), "damaged PSF2 header"},
      {"PSF2 glyphs cut short", Psf2(16, 1).substr(0, 32 + 16 * 16), "cut short"},
      {"too large", Gzip(Psf1(16, 1) + std::string(2u << 20, '\0')), "too large"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    pc::PsfFont font;
    const std::string said = pc::ReadPsfFile(dir.Write("font.psf.gz", c.Bytes).string(), font);
    EXPECT_NE(said.find(c.Says), std::string::npos) << said;
    EXPECT_EQ(said.find("<fd:"), std::string::npos) << said;  // zlib's name of the descriptor
    // A refused file leaves no partial glyphs, even where some were there to read, as in the cut
    // ones.
    EXPECT_TRUE(font.Glyphs.empty());
  }

  // What is no file at all: nothing there, a directory, a FIFO (which must not hang).
  pc::PsfFont font;
  EXPECT_EQ(pc::ReadPsfFile(dir.Str() + "/missing.psf.gz", font), "not found");
  dir.MakeDir("folder.psf.gz");
  EXPECT_EQ(pc::ReadPsfFile(dir.Str() + "/folder.psf.gz", font), "not a regular file");
  // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody does
  // here.
  ASSERT_EQ(::mkfifo((dir.Str() + "/pipe.psf.gz").c_str(), 0600), 0);
  EXPECT_EQ(pc::ReadPsfFile(dir.Str() + "/pipe.psf.gz", font), "not a regular file");
}

// A folder laid out as console-data lays it out, with made-up glyphs.
struct FontFolder {
  TempDir Dir;
  // Each file has its own seed, so a glyph's bytes tell which file it came from. The forms are
  // mixed on purpose: PSF1 and PSF2, with and without a table, and one of 512 glyphs.
  FontFolder() {
    Dir.Write("cp865-8x16.psf.gz", Gzip(Psf1(16, 1, true)));
    Dir.Write("cp857-8x16.psf.gz", Gzip(Psf2(16, 4)));
    Dir.Write("iso08.f16.psf.gz", Gzip(Psf1(16, 5)));
    Dir.Write("def2_8x16.psf.gz", Gzip(Psf1(16, 6, false, true)));
    Dir.Write("cp865-8x8.psf.gz", Gzip(Psf1(8, 2)));
    Dir.Write("cp850-8x8.psf.gz", Psf2(8, 3));  // not compressed in spite of its name
    Dir.Write("cp857-8x8.psf.gz", Gzip(Psf1(8, 7)));
  }
};

// True only if both sizes match whole: 256 glyphs of 16 and of 8 bytes. A mix of own and loaded
// glyphs counts as not own.
bool IsOwnFont(const pc::RomFonts& fonts) {
  return std::memcmp(fonts.Font8x16.data(), pc::OwnFont8x16(), 4096) == 0 &&
         std::memcmp(fonts.Font8x8.data(), pc::OwnFont8x8(), 2048) == 0;
}

// Where the VGA's glyph comes from: the file's seed and the glyph taken.
struct Source {
  int Seed, From;
};

Source Source8x16(int c) {
  switch (c) {
    case 0x8F: return {4, 0x8F};  // code page 857's A with ring above
    case 0x9B: return {5, 0xA2};  // ISO 8859-8's cent
    case 0x9D: return {6, 0x9D};  // yen and right guillemets from def2
    case 0xAF: return {6, 0xAF};
    default: return {1, c};
  }
}

Source Source8x8(int c) {
  switch (c) {
    case 0x9B: return {3, 0xBD};  // cent, yen and right guillemets from code page 850
    case 0x9D: return {3, 0xBE};
    case 0xAF: return {3, 0xAF};
    case 0x91: return {7, 0x91};  // code page 857's ae
    default: return {2, c};
  }
}

TEST(RomFonts, BothSizesAreCodePage865WithTheVgasOtherGlyphsBorrowed) {
  FontFolder folder;
  const pc::RomFonts fonts = pc::LoadRomFonts(pc::FontChoice::Vga, folder.Dir.Str());
  ASSERT_TRUE(fonts.Vga) << fonts.Problem;
  EXPECT_EQ(fonts.Problem, "");
  EXPECT_EQ(fonts.Directory, folder.Dir.Str());
  for (int c = 0; c < 256; ++c) {
    const Source tall = Source8x16(c), small = Source8x8(c);
    for (int y = 0; y < 16; ++y)
      ASSERT_EQ(fonts.Font8x16[std::size_t(c * 16 + y)], Line(tall.From, y, tall.Seed)) << c << " " << y;
    for (int y = 0; y < 8; ++y)
      ASSERT_EQ(fonts.Font8x8[std::size_t(c * 8 + y)], Line(small.From, y, small.Seed)) << c << " " << y;
  }
  EXPECT_FALSE(IsOwnFont(fonts));

  // The own font by choice is no failure: the folder is complete, yet Vga is false and Problem
  // stays empty.
  const pc::RomFonts own = pc::LoadRomFonts(pc::FontChoice::Own, folder.Dir.Str());
  EXPECT_FALSE(own.Vga);
  EXPECT_EQ(own.Problem, "");
  EXPECT_TRUE(IsOwnFont(own));
}

// Any one file missing or broken: Kestrel's own font for both sizes, a reason
// naming the file, and a machine that boots showing Kestrel's glyphs.
TEST(RomFonts, AMissingOrBrokenFileGivesKestrelsOwnFontAndTheReason) {
  struct Case {
    const char* File;
    std::string Bytes;  // empty: the file is removed
    const char* Says;
  };
  const Case cases[] = {
      {"cp865-8x16.psf.gz", "", "cp865-8x16.psf.gz: not found (Debian's console-data package installs it)"},
      {"cp865-8x16.psf.gz", Gzip(Psf1(16, 1)).substr(0, 900), "cp865-8x16.psf.gz: compressed data cut short"},
      {"cp865-8x16.psf.gz", "<html>moved</html>", "cp865-8x16.psf.gz: not a PSF font file"},
      {"cp865-8x16.psf.gz", Gzip(Psf1(8, 1)), "cp865-8x16.psf.gz: glyphs 8 lines high, not 16"},
      {"iso08.f16.psf.gz", "", "iso08.f16.psf.gz: not found"},
      {"def2_8x16.psf.gz", Gzip(Psf2(16, 6, 128)), "def2_8x16.psf.gz: only 128 glyphs"},
      {"cp857-8x8.psf.gz", Gzip(Psf1(16, 7)), "cp857-8x8.psf.gz: glyphs 16 lines high, not 8"},
      {"cp865-8x8.psf.gz", "", "cp865-8x8.psf.gz: not found"},
      {"cp865-8x8.psf.gz", Psf1(8, 2).substr(0, 1000), "cp865-8x8.psf.gz: cut short"},
      {"cp850-8x8.psf.gz", Psf2(8, 3, 200), "cp850-8x8.psf.gz: only 200 glyphs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.File) + ": " + c.Says);
    // A complete folder for each case, so the one file changed below is the only possible cause.
    FontFolder folder;
    if (c.Bytes.empty())
      std::filesystem::remove(folder.Dir.Path() / c.File);
    else
      folder.Dir.Write(c.File, c.Bytes);
    const pc::RomFonts fonts = pc::LoadRomFonts(pc::FontChoice::Vga, folder.Dir.Str());
    EXPECT_FALSE(fonts.Vga);
    // The reason starts with the full path of the file, and below it must stay on one line.
    EXPECT_EQ(fonts.Problem.rfind(folder.Dir.Str() + "/", 0), 0u) << fonts.Problem;
    EXPECT_NE(fonts.Problem.find(c.Says), std::string::npos) << fonts.Problem;
    EXPECT_EQ(fonts.Problem.find('\n'), std::string::npos);
    EXPECT_TRUE(IsOwnFont(fonts));

    TempDir drive;
    pc::MachineConfig config = testing_support::HeadlessConfig(drive);
    config.FontDirectory = folder.Dir.Str();
    pc::Machine machine(config);
    // The machine loads its fonts from the same folder and must report the same reason, yet still
    // boot.
    EXPECT_EQ(machine.Fonts().Problem, fonts.Problem);
    machine.Boot();
    for (uint16_t mode : {TextMode80x25, TextMode80x50}) {
      SetTextMode(mode);
      testing_support::WaitRetraceStart();
      const pc::DisplayState d = machine.Display();
      // The mode picks the font: 25 rows use the 16-line glyphs, 50 rows the 8-line ones.
      const int height = mode == TextMode80x25 ? 16 : 8;
      // An ASSERT, since the comparison below reads 256 * height bytes of the displayed font, 4096
      // or 2048, and relies on this height.
      ASSERT_EQ(d.CharHeight, height);
      EXPECT_EQ(std::memcmp(d.Font, height == 16 ? pc::OwnFont8x16() : pc::OwnFont8x8(), std::size_t(256 * height)), 0);
    }
  }
}

}  // namespace
