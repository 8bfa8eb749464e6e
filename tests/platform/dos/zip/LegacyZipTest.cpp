// Entries in PKZIP 1's methods, shrunk, reduced and imploded, in archives
// made by the tests' own encoders: what a drive reads of them is the bytes
// put in, whatever the pieces it is read in; a stream cut short, a corrupt
// code, a wrong CRC and encryption are DOS errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/dos/DosDevice.h"
#include "support/LegacyZip.h"
#include "support/TempDir.h"
#include "support/ZipMaker.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

std::string ShortText() {
  return "\x1b[0;1;33mKESTREL\x1b[0m reads the packs of 1991: \x1b[44m\xdb\xdb\xb2\xb1\xb0\x1b[0m\r\n"
         "row two, row two, row two\r\n\x1a";
}

// About 300 KB of art that words, colours and shades make varied enough to
// fill a dictionary of 8192 codes many times over, with lines seen again
// from a few to a few hundred lines back: copies from near and far in any
// window, and runs long enough for the longest copies.
std::string LongText() {
  static const char* words[] = {"ACiD", "iCE", "Fire", "Blade", "Dark", "Light", "Shadow", "Ansi", "Pack", "Member",
                                "Greets", "Board", "Node", "Sysop", "Modem", "BBS", "Elite", "Crew", "Demo", "Art"};
  uint32_t seed = 12345;
  auto next = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  std::vector<std::string> lines;
  std::string text;
  while (text.size() < 300000) {
    std::string line;
    if (lines.size() > 10 && next(4) == 0) {
      line = lines[lines.size() - 1 - next(uint32_t(std::min<std::size_t>(lines.size() - 1, 300)))];
    } else {
      while (line.size() < 70) {
        switch (next(4)) {
          case 0: line += "\x1b[" + std::to_string(30 + next(8)) + ";" + std::to_string(40 + next(8)) + "m"; break;
          case 1: line.append(1 + next(next(8) == 0 ? 400 : 12), char(0xb0 + next(4))); break;
          case 2: line += std::string(words[next(20)]) + char('0' + next(10)); break;
          default: line += char(' ' + next(95)); break;
        }
      }
      line += "\r\n";
    }
    lines.push_back(line);
    text += line;
  }
  // DLE itself, which reduce must escape.
  return text + std::string(5, char(144)) + "\r\n";
}

const std::string& Long() {
  static const std::string text = LongText();
  return text;
}

// Reads a file in pieces of changing sizes, so that reads stop inside
// copies and strings; DosOk and the bytes, or the first error and why.
uint8_t ReadInPieces(pc::DosDevice& dos, const std::string& name, std::string& bytes, std::string& why) {
  bytes.clear();
  FileHandle file = 0;
  uint8_t e = dos.OpenFile(name, file);
  why = dos.FailureReason();
  if (e != DosOk) return e;
  uint32_t size = 0;
  e = dos.FileSize(file, size);
  static const uint16_t pieces[] = {1, 3, 250, 4093, 64512, 7, 9000};
  std::vector<char> block(64512);
  for (uint32_t done = 0, i = 0; e == DosOk && done < size; ++i) {
    const auto n = uint16_t(std::min<uint32_t>(size - done, pieces[i % 7]));
    e = dos.BlockRead(file, block.data(), n);
    why = dos.FailureReason();
    if (e == DosOk) bytes.append(block.data(), n);
    done += n;
  }
  const uint8_t closed = dos.Close(file);
  return e != DosOk ? e : closed;
}

struct Pack {
  TempDir Host, Store;
  fs::path Zip = Store.Path() / "PACK.ZIP";

  std::unique_ptr<pc::DosDevice> Mount(const ZipMaker& maker) {
    maker.Write(Zip);
    pc::MachineConfig config;
    config.Mounts = {{'C', Host.Str()}};
    config.StartDirectory = Host.Str();
    config.Archives = {{'D', Zip.string()}};
    config.HostPathSet = true;
    return std::make_unique<pc::DosDevice>(config);
  }
};

struct Method {
  std::string Name;
  int Number;
  uint16_t Flags;
  bool Long;
};

std::string Pack1(const Method& m, const std::string& text) {
  switch (m.Number) {
    case 1: return Shrink(text);
    case 6: return Implode(text, m.Flags);
    default: return Reduce(text, m.Number - 1);
  }
}

void PrintTo(const Method& m, std::ostream* os) { *os << m.Name; }

class LegacyEntry : public testing::TestWithParam<Method> {};

TEST_P(LegacyEntry, ReadsAsTheBytesPutIn) {
  const Method& m = GetParam();
  const std::string& text = m.Long ? Long() : ShortText();
  const std::string packed = Pack1(m, text);
  // What the stream holds: for a long text, each part of the method.
  if (m.Long && m.Number == 1) {
    ShrinkStats st;
    Shrink(text, &st);
    EXPECT_EQ(st.Width, 13);
    EXPECT_GT(st.Clears, 1);
    EXPECT_GT(st.LastCleared, 0);
    EXPECT_GT(st.NewestCodes, 0);
  } else if (m.Long && m.Number == 6) {
    ImplodeStats st;
    Implode(text, m.Flags, &st);
    EXPECT_GT(st.Copies, 1000);
    EXPECT_GT(st.LongCopies, 0);
    EXPECT_GT(st.Farthest, (m.Flags & 2) ? 4096 : 2048);
    EXPECT_LE(st.Farthest, (m.Flags & 2) ? 8192 : 4096);
    EXPECT_GT(st.LongestCode, 8);
  } else if (m.Long) {
    ReduceStats st;
    Reduce(text, m.Number - 1, true, &st);
    EXPECT_GT(st.Sets, 50);
    EXPECT_EQ(st.LargestSet, 32);
    EXPECT_GT(st.LongCopies, 0);
    EXPECT_GT(st.Farthest, 128 << (m.Number - 1));
  }
  if (m.Long) {
    EXPECT_LT(packed.size(), text.size() * 3 / 4);
  }
  Pack pack;
  auto dos = pack.Mount(ZipMaker().Packed("ART.ANS", text, packed, m.Number, m.Flags).File("NEXT.ANS", "next"));
  std::string bytes, why;
  ASSERT_EQ(ReadInPieces(*dos, "D:\\ART.ANS", bytes, why), DosOk) << why;
  EXPECT_TRUE(bytes == text) << "read " << bytes.size() << " of " << text.size() << " bytes";
  // And again, from the start: an entry opened afresh is read afresh.
  ASSERT_EQ(ReadInPieces(*dos, "D:\\ART.ANS", bytes, why), DosOk) << why;
  EXPECT_TRUE(bytes == text);
  EXPECT_EQ(dos->OpenFiles(), 0u);
}

TEST_P(LegacyEntry, CutShortIsADataError) {
  const Method& m = GetParam();
  const std::string& text = m.Long ? Long() : ShortText();
  const std::string packed = Pack1(m, text);
  Pack pack;
  auto dos = pack.Mount(ZipMaker().Packed("ART.ANS", text, packed.substr(0, packed.size() / 2), m.Number, m.Flags));
  std::string bytes, why;
  EXPECT_EQ(ReadInPieces(*dos, "D:\\ART.ANS", bytes, why), pc::DosDataError);
  EXPECT_EQ(why, "its compressed data is damaged");
  EXPECT_LT(bytes.size(), text.size());
  EXPECT_EQ(bytes, text.substr(0, bytes.size()));  // what came before the cut was right
  EXPECT_EQ(dos->OpenFiles(), 0u);
}

// A record at the end is sought as the reader seeks it: back from the end,
// then from the start again, and forward past what was read.
TEST_P(LegacyEntry, SeeksBackAndForward) {
  const Method& m = GetParam();
  const std::string& text = m.Long ? Long() : ShortText();
  Pack pack;
  auto dos = pack.Mount(ZipMaker().Packed("ART.ANS", text, Pack1(m, text), m.Number, m.Flags));
  FileHandle file = 0;
  ASSERT_EQ(dos->OpenFile("D:\\ART.ANS", file), DosOk);
  const auto readAt = [&](int32_t offset, SeekOrigin origin, uint16_t count, std::string& bytes) {
    uint32_t position = 0;
    if (const uint8_t e = dos->Seek(file, offset, origin, position)) return e;
    bytes.assign(count, '\0');
    uint16_t got = 0;
    const uint8_t e = dos->Read(file, bytes.data(), count, got);
    bytes.resize(got);
    return e;
  };
  std::string bytes;
  ASSERT_EQ(readAt(-64, SeekOrigin::End, 64, bytes), DosOk) << dos->FailureReason();
  EXPECT_EQ(bytes, text.substr(text.size() - 64));
  ASSERT_EQ(readAt(0, SeekOrigin::Start, 40, bytes), DosOk) << dos->FailureReason();
  EXPECT_EQ(bytes, text.substr(0, 40));
  const auto middle = uint32_t(text.size() / 2);
  ASSERT_EQ(readAt(int32_t(middle), SeekOrigin::Start, 30, bytes), DosOk) << dos->FailureReason();
  EXPECT_EQ(bytes, text.substr(middle, 30));
  EXPECT_EQ(dos->Close(file), DosOk);
}

std::vector<Method> Methods() {
  std::vector<Method> methods;
  for (const bool isLong : {false, true}) {
    const std::string size = isLong ? "Long" : "Short";
    methods.push_back({"Shrunk" + size, 1, 0, isLong});
    for (int factor = 1; factor <= 4; ++factor)
      methods.push_back({"ReducedFactor" + std::to_string(factor) + size, factor + 1, 0, isLong});
    for (const uint16_t flags : {0, 2, 4, 6})
      methods.push_back({std::string("Imploded") + ((flags & 2) ? "8K" : "4K") + ((flags & 4) ? "ThreeTrees" : "TwoTrees") +
                             size,
                         6, flags, isLong});
  }
  return methods;
}

INSTANTIATE_TEST_SUITE_P(Methods, LegacyEntry, testing::ValuesIn(Methods()),
                         [](const testing::TestParamInfo<Method>& info) { return info.param.Name; });

// Every set empty: each byte read whole, the copies alone making it smaller.
TEST(LegacyEntryReduce, WithoutFollowerSetsReadsAsTheBytesPutIn) {
  ReduceStats st;
  const std::string packed = Reduce(Long(), 3, false, &st);
  EXPECT_EQ(st.Sets, 0);
  EXPECT_GT(st.Copies, 1000);
  Pack pack;
  auto dos = pack.Mount(ZipMaker().Packed("ART.ANS", Long(), packed, 4));
  std::string bytes, why;
  ASSERT_EQ(ReadInPieces(*dos, "D:\\ART.ANS", bytes, why), DosOk) << why;
  EXPECT_TRUE(bytes == Long());
}

uint32_t Reversed(uint32_t value, int bits) {
  uint32_t r = 0;
  for (int b = 0; b < bits; ++b) r |= ((value >> b) & 1u) << (bits - 1 - b);
  return r;
}

// Streams worked out by hand from the formats, apart from the encoders.
TEST(LegacyEntryByHand, StreamsReadAsTheFormatsSay) {
  struct Case {
    const char* What;
    int Method;
    uint16_t Flags;
    std::string Stream;
    std::string Text;
  };
  std::vector<Case> cases;
  {
    // A B AB C, a partial clear (BA and ABC are leaves; AB is ABC's
    // parent), then the lowest freed code as it is made (CC), AB, the next
    // freed one (CCA), widening to 10 bits, A, and the code made then.
    BitWriter w;
    for (const int code : {65, 66, 257, 67, 256, 2, 258, 257, 259, 256, 1}) w.Put(uint32_t(code), 9);
    for (const int code : {65, 261}) w.Put(uint32_t(code), 10);
    cases.push_back({"shrink", 1, 0, w.Bytes(), "ABABCCCABCCAACCAA"});
  }
  {
    // Factor 2, every set empty: A B C (65 to 67), a copy of 4 from 3 back, DLE 0, and
    // a copy of 63 + 2 + 3 from 257 back, before the start: zeros.
    BitWriter w;
    for (int j = 0; j < 256; ++j) w.Put(0, 6);
    for (const int byte : {65, 66, 67, 144, 1, 2, 144, 0, 144, 1 << 6 | 63, 2, 0}) w.Put(uint32_t(byte), 8);
    cases.push_back({"reduce", 3, 0, w.Bytes(), std::string("ABCABCA\x90") + std::string(68, '\0')});
  }
  // Trees of codes of one length: symbol s has the code 63 - s (or 255 - s),
  // highest bit first.
  const std::string sixes = ImplodeTree(std::vector<int>(64, 6));
  {
    // 4 KB, two trees: A, B, a copy of 2 + 3 from 2 back; a copy of 2 + 63
    // + 10 from 65 back, mostly before the start.
    BitWriter w;
    for (const int literal : {'A', 'B'}) {
      w.Put(1, 1);
      w.Put(uint32_t(literal), 8);
    }
    w.Put(0, 1);
    w.Put(1, 6);
    w.Put(Reversed(63 - 0, 6), 6);
    w.Put(Reversed(63 - 3, 6), 6);
    w.Put(0, 1);
    w.Put(0, 6);
    w.Put(Reversed(63 - 1, 6), 6);
    w.Put(Reversed(63 - 63, 6), 6);
    w.Put(10, 8);
    cases.push_back({"implode, 4 KB, two trees", 6, 0, sixes + sixes + w.Bytes(),
                     "ABABABA" + std::string(58, '\0') + "ABABABA" + std::string(10, '\0')});
  }
  {
    // 8 KB, three trees: X, Y, a copy of 3 + 1 from 2 back, then one from
    // 128 * 2 + 5 + 1 back.
    BitWriter w;
    for (const int literal : {'X', 'Y'}) {
      w.Put(1, 1);
      w.Put(Reversed(255 - uint32_t(literal), 8), 8);
    }
    w.Put(0, 1);
    w.Put(1, 7);
    w.Put(Reversed(63 - 0, 6), 6);
    w.Put(Reversed(63 - 1, 6), 6);
    w.Put(0, 1);
    w.Put(5, 7);
    w.Put(Reversed(63 - 2, 6), 6);
    w.Put(Reversed(63 - 0, 6), 6);
    cases.push_back({"implode, 8 KB, three trees", 6, 6, ImplodeTree(std::vector<int>(256, 8)) + sixes + sixes + w.Bytes(),
                     "XYXYXY" + std::string(3, '\0')});
  }
  for (const Case& c : cases) {
    Pack pack;
    auto dos = pack.Mount(ZipMaker().Packed("HAND.ANS", c.Text, c.Stream, c.Method, c.Flags));
    std::string bytes, why;
    EXPECT_EQ(ReadInPieces(*dos, "D:\\HAND.ANS", bytes, why), DosOk) << c.What << ": " << why;
    EXPECT_EQ(bytes, c.Text) << c.What;
  }
}

// Streams that no encoder would write, each wrong at one place.
TEST(LegacyEntryDamage, ACorruptCodeIsADataErrorAndTheBytesBeforeItAreRight) {
  struct Case {
    const char* What;
    int Method;
    uint16_t Flags;
    std::string Stream;
    std::string Before;  // what the stream gives before its fault
  };
  std::vector<Case> cases;
  {
    // A, B, then a code neither in the table nor the next one made.
    BitWriter w;
    for (const int code : {65, 66, 300}) w.Put(uint32_t(code), 9);
    cases.push_back({"shrink: a code not in the table", 1, 0, w.Bytes(), "AB"});
  }
  {
    BitWriter w;
    for (const int code : {65, 256, 3, 66}) w.Put(uint32_t(code), 9);
    cases.push_back({"shrink: 256 then neither 1 nor 2", 1, 0, w.Bytes(), "A"});
  }
  {
    // Five widenings: the sixth code would need 14 bits.
    BitWriter w;
    w.Put(65, 9);
    for (int width = 9; width <= 13; ++width) {
      w.Put(256, width);
      w.Put(1, width);
    }
    w.Put(66, 14);
    cases.push_back({"shrink: codes wider than 13 bits", 1, 0, w.Bytes(), "A"});
  }
  {
    // Only byte 0 has followers, one of them: its index can only be 0.
    BitWriter w;
    for (int j = 255; j >= 1; --j) w.Put(0, 6);
    w.Put(1, 6);
    w.Put('A', 8);
    w.Put(0, 1);
    w.Put(0, 1);    // A, from byte 0's set
    w.Put('B', 8);  // A has no set: B whole
    w.Put(0, 8);    // and 0
    w.Put(0, 1);
    w.Put(1, 1);    // index 1 of a set of one
    cases.push_back({"reduce: a follower beyond its set", 3, 0, w.Bytes(), std::string("AB\0", 3)});
  }
  {
    // 64 codes of 5 bits each: twice the room there is.
    const std::string over = ImplodeTree(std::vector<int>(64, 5));
    cases.push_back({"implode: a tree of more codes than fit", 6, 0, over + over, ""});
  }
  {
    // Lengths of 7 bits fill half the room: every code's first bit is 0.
    BitWriter w;
    w.Put(1, 1);
    w.Put('Z', 8);  // a literal
    w.Put(0, 1);    // a copy: distance low bits, its high ones (a 6-bit code), then a length...
    w.Put(5, 6);
    w.Put(0, 6);
    w.Put(1, 1);  // ...whose first bit leads to no code
    w.Put(0, 6);
    cases.push_back({"implode: a code that leads nowhere", 6, 0,
                     ImplodeTree(std::vector<int>(64, 7)) + ImplodeTree(std::vector<int>(64, 6)) + w.Bytes(), "Z"});
  }
  {
    std::vector<int> lengths(63, 6);
    cases.push_back({"implode: a literal tree of 63 symbols", 6, 4, ImplodeTree(lengths) + std::string(40, '\0'), ""});
  }
  for (const Case& c : cases) {
    const std::string text = c.Before + std::string(100, '.');
    Pack pack;
    auto dos = pack.Mount(ZipMaker().Packed("BAD.ANS", text, c.Stream, c.Method, c.Flags));
    FileHandle file = 0;
    ASSERT_EQ(dos->OpenFile("D:\\BAD.ANS", file), DosOk) << c.What;
    // Byte by byte: the ones before the fault come, then the error.
    std::string bytes;
    char byte = 0;
    uint8_t e = DosOk;
    while (bytes.size() < text.size() && (e = dos->BlockRead(file, &byte, 1)) == DosOk) bytes.push_back(byte);
    EXPECT_EQ(e, pc::DosDataError) << c.What;
    EXPECT_EQ(dos->FailureReason(), "its compressed data is damaged") << c.What;
    EXPECT_EQ(bytes, c.Before) << c.What;
    // It stays damaged: no later read gives more.
    EXPECT_EQ(dos->BlockRead(file, &byte, 1), pc::DosDataError) << c.What;
    EXPECT_EQ(dos->Close(file), DosOk) << c.What;
  }
}

TEST(LegacyEntryDamage, AWrongCrcIsKnownAtTheEndAndEncryptionIsRefused) {
  const std::string text = Long().substr(0, 100000);
  std::string other = text;
  other[70000] ^= 1;  // its CRC is not the text's
  Pack pack;
  auto dos = pack.Mount(ZipMaker()
                            .Packed("CRC.ANS", other, Implode(text, 6), 6, 6)
                            .Packed("LOCKED.ANS", text, Shrink(text), 1, 0, true)
                            .Packed("LOCKED2.ANS", text, Implode(text, 2), 6, 2, true));
  FileHandle file = 0;
  ASSERT_EQ(dos->OpenFile("D:\\CRC.ANS", file), DosOk);
  std::vector<char> block(64512);
  EXPECT_EQ(dos->BlockRead(file, block.data(), 64512), DosOk);
  EXPECT_EQ(std::string(block.data(), 64512), text.substr(0, 64512));
  EXPECT_EQ(dos->BlockRead(file, block.data(), uint16_t(text.size() - 64512)), pc::DosDataError);
  EXPECT_EQ(dos->FailureReason(), "its CRC does not match: the archive is damaged");
  EXPECT_EQ(dos->Close(file), DosOk);
  for (const char* name : {"D:\\LOCKED.ANS", "D:\\LOCKED2.ANS"}) {
    EXPECT_EQ(dos->OpenFile(name, file), pc::DosAccessDenied) << name;
    EXPECT_EQ(dos->FailureReason(), "it is encrypted") << name;
  }
  EXPECT_EQ(dos->OpenFiles(), 0u);
}

}  // namespace
