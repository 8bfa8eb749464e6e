// What a file's first bytes, record and name make of it: the kind of
// picture (the signature first, then the record, then the name), its width
// and the places of its cells, font and palette.
#include <gtest/gtest.h>

#include <string>

#include "formats/PictureFormat.h"
#include "screen/FileWidth.h"

namespace {

// The fields up to File are what goes into DescribePicture, and those from Kind on are what it
// must return. No file is opened: Head holds just the first bytes and Size is a mere number, so an
// 11-byte header can stand for a file of 50000 bytes.
struct FormatCase {
  const char* Name;
  std::string Head;
  uint32_t Size;
  int RecordType;  // -1 none, else data type * 256 + file type
  uint16_t TInfo1;
  uint8_t Flags;
  const char* File;
  PictureKind Kind;
  uint16_t Width;
  uint32_t Cells;
  int32_t DataStart, DataEnd;
  bool Ice, EightDots;
  uint16_t FontChars;
  uint8_t FontHeight;
};

// Builds the 11-byte header with its two sizes low byte first. The explicit length 5 fixes how
// much of the literal is taken, the 1Ah included.
std::string XBin(int width, int height, int fontHeight, int flags) {
  return std::string("XBIN\x1A", 5) + char(width & 0xFF) + char(width >> 8) + char(height & 0xFF) + char(height >> 8) +
         char(fontHeight) + char(flags);
}
// The last four bytes are the last column and the last row, 4Fh = 79 and 18h = 24, which makes 80
// by 25. The literal is split after \x04 because the digit 1 would otherwise be read as part of
// the hex escape.
const std::string Ice = std::string("\x04" "1.4", 4) + std::string(4, '\0') + std::string("\x4F\x00\x18\x00", 4);

constexpr auto T = PictureKind::Text, B = PictureKind::Bin, X = PictureKind::XBin, A = PictureKind::ArtWorx,
               I = PictureKind::IceDraw, P = PictureKind::PcBoard;

TEST(PictureFormat, TheSignatureThenTheRecordThenTheName) {
  // DataEnd is cut to whole cells where the data is plain pairs: ArtWorx cells start at 1 + 192 +
  // 4096 = 4289, and the 5711 bytes up to 10000 are odd, hence 9999. The first XBin case also has
  // an odd count, 50000 - 2107, but keeps its end, because its flags 0x0F mark the data as
  // compressed runs and not pairs.
  const FormatCase cases[] = {
      {"ansi", "\x1b[0m", 1000, -1, 0, 0, "A.ANS", T, 80, 0, 0, 1000, false, false, 0, 16},
      {"bin by name: 160 columns, bit 7 blinks", "AB", 1000, -1, 0, 0, "A.BIN", B, 160, 0, 0, 1000, false, false, 0, 16},
      {"bin by record: file type x 2, flags", "AB", 1000, 5 * 256 + 40, 0, 0x03, "A.DAT", B, 80, 0, 0, 1000, true, true, 0, 16},
      {"bin record without file type: TInfo1", "AB", 1000, 5 * 256 + 0, 132, 0x04, "A.BIN", B, 132, 0, 0, 1000, false, false, 0, 16},
      {"bin record with neither: 160", "AB", 999, 5 * 256 + 0, 0, 0, "A.BIN", B, 160, 0, 0, 998, false, false, 0, 16},
      {"an ANSI record beats the name", "AB", 1000, 1 * 256 + 1, 80, 0, "A.BIN", T, 80, 0, 0, 1000, false, false, 0, 16},
      {"xbin by signature under any name", XBin(100, 20, 8, 0x0F), 50000, 1 * 256 + 1, 80, 0, "A.ANS", X, 100, 2000,
       11 + 48 + 2048, 50000, true, true, 256, 8},
      {"xbin 512 characters, font height 0 is 16", XBin(80, 5, 0, 0x12), 20000, -1, 0, 0, "A.XB", X, 80, 400,
       11 + 512 * 16, 19999, false, true, 512, 16},
      {"xbin font taller than 32: skipped, not loaded", XBin(10, 1, 40, 0x02), 20000, -1, 0, 0, "A.XB", X, 10, 10,
       11 + 256 * 40, 19999, false, true, 0, 16},
      {"xbin width 0; a half cell at the end is none", XBin(0, 7, 16, 0), 100, -1, 0, 0, "A.XB", X, 0, 0, 11, 99, false, true, 0, 16},
      {"xbin name without a header: nothing", "ABCDEFGHIJKL", 100, -1, 0, 0, "A.XB", X, 0, 0, 0, 100, false, true, 0, 16},
      {"xbin record without a header: nothing", "ABCDEFGHIJKL", 100, 6 * 256, 80, 0, "A.ANS", X, 0, 0, 0, 100, false, true, 0, 16},
      {"iCE Draw by signature: x2 + 1, the tail", Ice, 10000, -1, 0, 0, "A.TXT", I, 80, 80 * 25, 12, 10000 - 4144, true,
       true, 256, 16},
      {"iCE Draw without room for its tail", Ice, 1000, -1, 0, 0, "A.IDF", I, 80, 80 * 25, 12, 1000, true, true, 0, 16},
      {"artworx by name", "\x01", 10000, -1, 0, 0, "a.adf", A, 80, 0, 4289, 9999, true, true, 256, 16},
      {"artworx shorter than its font", "\x01", 100, -1, 0, 0, "A.ADF", A, 80, 0, 100, 100, true, true, 0, 16},
      {"pcboard by record", "@X07", 100, 1 * 256 + 4, 0, 0, "A.TXT", P, 80, 0, 0, 100, false, false, 0, 16},
      {"pcboard by name, a wide record", "@X07", 100, 1 * 256 + 1, 132, 0, "A.PCB", T, 80, 0, 0, 100, false, false, 0, 16},
      {"pcboard by name", "@X07", 100, -1, 0, 0, "A.PCB", P, 80, 0, 0, 100, false, false, 0, 16},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SauceRecord record;
    if (c.RecordType >= 0) {
      // The high byte is the data type and the low byte the file type: 5 * 256 + 40 is a Bin
      // record with file type 40, which means 80 columns.
      record.DataType = uint8_t(c.RecordType >> 8);
      record.FileType = uint8_t(c.RecordType & 0xFF);
      record.TInfo1 = c.TInfo1;
      record.Flags = c.Flags;
    }
    const auto* head = reinterpret_cast<const uint8_t*>(c.Head.data());
    // A case with RecordType -1 passes a null record, which is not the same as a record full of
    // zeros.
    const PictureFormat f =
        DescribePicture(head, c.Head.size(), c.Size, c.RecordType >= 0 ? &record : nullptr, c.Size, c.File);
    EXPECT_EQ(int(f.Kind), int(c.Kind));
    EXPECT_EQ(f.Width, c.Width);
    EXPECT_EQ(f.Cells, c.Cells);
    EXPECT_EQ(f.DataStart, c.DataStart);
    EXPECT_EQ(f.DataEnd, c.DataEnd);
    EXPECT_EQ(f.Ice, c.Ice);
    EXPECT_EQ(f.EightDots, c.EightDots);
    EXPECT_EQ(f.FontChars, c.FontChars);
    EXPECT_EQ(f.FontHeight, c.FontHeight);
  }
}

// Three pictures meet the same given width of 132. The .BIN without a record takes it, the
// recorded one keeps 90 * 2 = 180, and the XBin keeps the 50 of its header.
TEST(PictureFormat, TheCommandLinesWidthIsForABinWithoutOne) {
  GivenColumns = 132;
  // No bytes and no record are given, so the name is all there is to tell the kind.
  const PictureFormat bin = DescribePicture(nullptr, 0, 100, nullptr, 100, "A.BIN");
  SauceRecord record;
  record.DataType = 5;
  record.FileType = 90;
  const PictureFormat recorded = DescribePicture(nullptr, 0, 100, &record, 100, "A.BIN");
  const std::string header = XBin(50, 1, 16, 0);
  const PictureFormat xbin =
      DescribePicture(reinterpret_cast<const uint8_t*>(header.data()), header.size(), 200, nullptr, 200, "A.XB");
  // GivenColumns is global. It goes back to 0 before the checks, so that other tests in this
  // process do not inherit the 132.
  GivenColumns = 0;
  EXPECT_EQ(bin.Width, 132);
  EXPECT_EQ(recorded.Width, 180);
  EXPECT_EQ(xbin.Width, 50);
}

}  // namespace
