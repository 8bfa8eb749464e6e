// LHA, RAR and 7z archives as DOS drives (libarchive): what they list, what
// reading gives, what they refuse, and whole runs that leave them as they
// were. LHA and 7z fixtures come from Debian's writers, RAR from the tests'
// own maker.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dos/DosDevice.h"
#include "scenarios/KestrelRun.h"
#include "support/PackMaker.h"
#include "support/TempDir.h"
#include "support/VirtualPc.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RarMaker;
using testing_support::TempDir;
using Files = std::vector<std::pair<std::string, std::string>>;

std::vector<std::string> Names(pc::DosDevice& dos, const std::string& mask) {
  std::vector<std::string> names;
  SearchRec rec;
  for (uint8_t e = dos.FindFirst(mask, AttrAnyFile, rec); e == DosOk; e = dos.FindNext(rec)) names.push_back(rec.Name);
  return names;
}

// The file read whole in the stream reader's blocks; the first error, and why.
uint8_t ReadAll(pc::DosDevice& dos, const std::string& name, std::string& bytes, std::string& why) {
  bytes.clear();
  FileHandle file = 0;
  uint8_t e = dos.OpenFile(name, file);
  why = dos.FailureReason();
  if (e != DosOk) return e;
  uint32_t size = 0;
  e = dos.FileSize(file, size);
  std::vector<char> block(64512);
  for (uint32_t done = 0; e == DosOk && done < size;) {
    const auto n = uint16_t(std::min<uint32_t>(size - done, 64512));
    e = dos.BlockRead(file, block.data(), n);
    why = dos.FailureReason();
    if (e == DosOk) bytes.append(block.data(), n);
    done += n;
  }
  const uint8_t closed = dos.Close(file);
  return e != DosOk ? e : closed;
}

// Art long enough for the writers to compress it, and text that is not.
std::string Art() {
  std::string art;
  for (int i = 0; art.size() < 150000; ++i)
    art += "\x1b[1;3" + std::to_string(i % 8) + "m\xdb\xdb\xb2\xb1\xb0 row " + std::to_string(i) + "\r\n";
  return art;
}

struct Format {
  const char* Name;
  const char* Extension;
  std::function<std::string()> Missing;  // why the test is skipped, or empty
  std::function<bool(const fs::path&, const Files&)> Make;
  // The archive of `files` with a byte of the first one's data changed.
  std::function<bool(const fs::path&, const Files&)> MakeDamaged;
};
void PrintTo(const Format& format, std::ostream* os) { *os << format.Name; }

// Made by the writer, then a byte changed in the middle of the first file's
// data: past the headers at the start (7z keeps its own at the end).
std::function<bool(const fs::path&, const Files&)> Damaging(std::function<bool(const fs::path&, const Files&)> make,
                                                            bool headersAtEnd) {
  return [make, headersAtEnd](const fs::path& path, const Files& files) {
    if (!make(path, files)) return false;
    std::string bytes = testing_support::ReadFile(path);
    const std::size_t at = headersAtEnd ? 200 : bytes.size() / 2;
    bytes[at] = char(bytes[at] ^ 0x55);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return true;
  };
}

const Format Formats[] = {
    {"Lha", "LZH", [] { return testing_support::MissingWriter("lha", "jlha-utils"); }, testing_support::MakeLha,
     Damaging(testing_support::MakeLha, false)},
    {"Rar", "RAR", [] { return std::string(); },
     [](const fs::path& path, const Files& files) {
       RarMaker maker;
       for (const auto& [name, bytes] : files) maker.File(name, bytes);
       maker.Write(path);
       return true;
     },
     // libarchive checks the CRC of compressed RAR entries only: the first
     // one's data is compressed bytes that are no such thing.
     [](const fs::path& path, const Files& files) {
       RarMaker maker;
       maker.Method(files[0].first, std::string(3000, '\x6b'), 0x33, uint32_t(files[0].second.size()));
       for (std::size_t i = 1; i < files.size(); ++i) maker.File(files[i].first, files[i].second);
       maker.Write(path);
       return true;
     }},
    {"SevenZip", "7Z", [] { return testing_support::MissingWriter("7zz", "7zip"); }, testing_support::Make7z,
     Damaging(testing_support::Make7z, true)},
};

// C: an empty host directory; D: the archive.
struct Pack {
  TempDir Host, Store;
  fs::path File;
  explicit Pack(const Format& f) : File(Store.Path() / (std::string("PACK.") + f.Extension)) {}
  pc::MachineConfig Config() const {
    pc::MachineConfig config;
    config.Mounts = {{'C', Host.Str()}};
    config.StartDirectory = Host.Str();
    config.Archives = {{'D', File.string()}};
    config.HostPathSet = true;
    return config;
  }
};

class PackDrive : public testing::TestWithParam<Format> {
 protected:
  void SetUp() override {
    if (const std::string why = GetParam().Missing(); !why.empty()) GTEST_SKIP() << why;
  }
};

TEST_P(PackDrive, ListsItsFoldersAndReadsAFileInOne) {
  const std::string art = Art();
  Pack pack(GetParam());
  ASSERT_TRUE(GetParam().Make(pack.File, {{"README.NFO", "the pack's notes\r\n"},
                                          {"ART/ACID.ANS", art},
                                          {"ART/a long name.ans", "long\r\n"},
                                          {"ART/1991/ICE.ANS", "ice\r\n"}}));
  pc::DosDevice dos(pack.Config());
  EXPECT_EQ(Names(dos, "D:\\*.*"), (std::vector<std::string>{"ART", "README.NFO"}));
  EXPECT_EQ(Names(dos, "D:\\ART\\*.*"), (std::vector<std::string>{".", "..", "1991", "ACID.ANS", "ALONGN~1.ANS"}));
  ASSERT_EQ(dos.ChangeDirectory("D:\\ART"), DosOk);
  std::string bytes, why;
  EXPECT_EQ(ReadAll(dos, "ACID.ANS", bytes, why), DosOk) << why;
  EXPECT_TRUE(bytes == art);
  EXPECT_EQ(ReadAll(dos, "ALONGN~1.ANS", bytes, why), DosOk) << why;
  EXPECT_EQ(bytes, "long\r\n");
  EXPECT_EQ(ReadAll(dos, "1991\\ICE.ANS", bytes, why), DosOk) << why;
  EXPECT_EQ(bytes, "ice\r\n");
  EXPECT_EQ(ReadAll(dos, "D:\\README.NFO", bytes, why), DosOk) << why;
  EXPECT_EQ(bytes, "the pack's notes\r\n");
  // Two entries open at once, each reading the archive on its own.
  FileHandle a = 0, b = 0;
  ASSERT_EQ(dos.OpenFile("ACID.ANS", a), DosOk);
  ASSERT_EQ(dos.OpenFile("D:\\README.NFO", b), DosOk);
  char first[4] = {}, other[4] = {};
  EXPECT_EQ(dos.BlockRead(a, first, 4), DosOk);
  EXPECT_EQ(dos.BlockRead(b, other, 4), DosOk);
  EXPECT_EQ(std::string(first, 4), art.substr(0, 4));
  EXPECT_EQ(std::string(other, 4), "the ");
  EXPECT_EQ(dos.Close(a), DosOk);
  EXPECT_EQ(dos.Close(b), DosOk);
  // Read-only files; a folder is no file.
  SearchRec rec;
  ASSERT_EQ(dos.FindFirst("D:\\README.NFO", AttrAnyFile, rec), DosOk);
  EXPECT_EQ(rec.Attr, AttrArchive | AttrReadOnly);
  EXPECT_EQ(rec.Size, 18u);
  EXPECT_EQ(dos.OpenFile("D:\\ART", a), pc::DosAccessDenied);
  EXPECT_EQ(dos.ChangeDirectory("D:\\.."), DosPathNotFound);
}

TEST_P(PackDrive, ADamagedArchiveIsRefusedAtMountNamingIt) {
  Pack pack(GetParam());
  ASSERT_TRUE(GetParam().Make(pack.File, {{"A.ANS", Art()}, {"B.ANS", "b"}}));
  const std::string good = testing_support::ReadFile(pack.File);
  // Its signature, then what no archive holds.
  const std::string signature = good.substr(0, 8);
  for (const std::string& bad : {signature + std::string(300, '\x5a'), good.substr(0, 40)}) {
    std::ofstream(pack.File, std::ios::binary | std::ios::trunc) << bad;
    try {
      pc::DosDevice dos(pack.Config());
      ADD_FAILURE() << bad.size() << " bytes mounted";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()).rfind("archive '" + pack.File.string() + "': ", 0), 0u) << e.what();
    }
  }
}

// A damaged entry: the read reaching the damage, or its end where the CRC
// is checked, fails with DOS's data error, and says why.
TEST_P(PackDrive, ADamagedEntryGivesTheDataErrorAndItsNeighboursStillRead) {
  Pack pack(GetParam());
  ASSERT_TRUE(GetParam().MakeDamaged(pack.File, {{"A.ANS", Art()}, {"GOOD.NFO", "good"}}));
  pc::DosDevice dos(pack.Config());
  std::string read, why;
  const uint8_t error = ReadAll(dos, "D:\\A.ANS", read, why);
  EXPECT_EQ(error, pc::DosDataError) << why;
  EXPECT_FALSE(why.empty());
  if (std::string(GetParam().Name) != "SevenZip") {  // a solid 7z block holds both
    EXPECT_EQ(ReadAll(dos, "D:\\GOOD.NFO", read, why), DosOk) << why;
    EXPECT_EQ(read, "good");
  }
}

// The program's run: the list, a file of a folder in the viewer, Esc out;
// the archive's bytes are what they were.
TEST_P(PackDrive, AWholeRunShowsAFileOfAFolderAndWritesNothing) {
  Pack pack(GetParam());
  ASSERT_TRUE(GetParam().Make(pack.File, {{"ART/SHORT.ANS", "\x1b[0;36mfirst row of SHORT\r\n"}, {"TOP.NFO", "top\r\n"}}));
  const std::string before = testing_support::ReadFile(pack.File);
  const auto modified = fs::last_write_time(pack.File);
  pc::MachineConfig config = pack.Config();
  config.StartDrive = 'D';
  testing_support::ScriptedMachine m(config, testing_support::HeadlessScript("Enter Down Enter wait:1000 Esc wait:2000 Esc"));
  kestrel_run::Recorder rec(m);
  ASSERT_EQ(kestrel_run::RunKestrel(m), 0) << m.LastEnd().Message;
  ASSERT_EQ(rec.Keys.size(), 5u);
  EXPECT_EQ(kestrel_run::TextAt(rec.Keys[0].Shown, 3, 30, 7), "<ART>  ");
  EXPECT_EQ(kestrel_run::TextAt(rec.Keys[0].Shown, 3, 31, 7), "TOP.NFO");
  EXPECT_EQ(kestrel_run::TextAt(rec.Keys[1].Shown, 3, 31, 9), "SHORT.ANS");
  EXPECT_EQ(kestrel_run::TextAt(rec.Keys[3].Shown, 1, 1, 18), "first row of SHORT");
  EXPECT_EQ(kestrel_run::AttributeAt(rec.Keys[3].Shown, 1, 1), 0x03);
  EXPECT_EQ(kestrel_run::TextAt(rec.Keys[4].Shown, 3, 31, 9), "SHORT.ANS");
  EXPECT_TRUE(testing_support::ReadFile(pack.File) == before);
  EXPECT_EQ(fs::last_write_time(pack.File), modified);
}

// A record at the end is sought as the SAUCE reader seeks it: back from the
// end, then from the start again, and forward past what was read.
TEST_P(PackDrive, AnEntryIsSoughtBackAndForward) {
  const std::string art = Art();
  Pack pack(GetParam());
  ASSERT_TRUE(GetParam().Make(pack.File, {{"ART/ACID.ANS", art}, {"NOTE.NFO", "note\r\n"}}));
  pc::DosDevice dos(pack.Config());
  FileHandle file = 0;
  ASSERT_EQ(dos.OpenFile("D:\\ART\\ACID.ANS", file), DosOk) << dos.FailureReason();
  const auto readAt = [&](int32_t offset, SeekOrigin origin, uint16_t count, std::string& bytes) {
    uint32_t position = 0;
    if (const uint8_t e = dos.Seek(file, offset, origin, position)) return e;
    bytes.assign(count, '\0');
    uint16_t got = 0;
    const uint8_t e = dos.Read(file, bytes.data(), count, got);
    bytes.resize(got);
    return e;
  };
  std::string bytes;
  ASSERT_EQ(readAt(-128, SeekOrigin::End, 128, bytes), DosOk) << dos.FailureReason();
  EXPECT_EQ(bytes, art.substr(art.size() - 128));
  ASSERT_EQ(readAt(0, SeekOrigin::Start, 40, bytes), DosOk) << dos.FailureReason();
  EXPECT_EQ(bytes, art.substr(0, 40));
  const auto middle = uint32_t(art.size() / 2);
  ASSERT_EQ(readAt(int32_t(middle), SeekOrigin::Start, 30, bytes), DosOk) << dos.FailureReason();
  EXPECT_EQ(bytes, art.substr(middle, 30));
  EXPECT_EQ(dos.Close(file), DosOk);
  EXPECT_EQ(dos.OpenFiles(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Formats, PackDrive, testing::ValuesIn(Formats),
                         [](const testing::TestParamInfo<Format>& info) { return std::string(info.param.Name); });

// RAR, whose bytes the tests write: names that could lead away are left out
// as ZIP's are, and entries libarchive cannot unpack say why.
TEST(RarDrive, LeavesOutNamesThatLeadAwayAndTellsWhyAnEntryCannotBeRead) {
  Pack pack(Formats[1]);
  RarMaker()
      .File("../EVIL.ANS", "out")
      .File("C:/DRIVE.ANS", "out")
      .File("KEPT.ANS", "kept")
      .Method("PACKED.ANS", std::string(40, '\x11'), 0x35, 400)
      .Method("UNKNOWN.ANS", "??", 0x40, 2)
      .File("CAF\x90.ANS", "code page 437")
      .Write(pack.File);
  pc::DosDevice dos(pack.Config());
  // A name's bytes are code page 437: É is a character, one "_" in the alias.
  EXPECT_EQ(Names(dos, "D:\\*.*"), (std::vector<std::string>{"CAF_~1.ANS", "KEPT.ANS", "PACKED.ANS", "UNKNOWN.ANS"}));
  EXPECT_EQ(dos.Notices(), (std::vector<std::string>{"archive '" + pack.File.string() +
                                                     "' (drive D:): 2 entries left out: 2 names that could reach "
                                                     "outside the archive (the first: '../EVIL.ANS')"}));
  struct Case {
    const char* Name;
    uint8_t Error;
    const char* Why;
  };
  const Case cases[] = {
      {"KEPT.ANS", DosOk, ""},
      {"PACKED.ANS", pc::DosDataError, "its compressed data is damaged"},
      {"UNKNOWN.ANS", pc::DosReadFault, "it is compressed in a way Kestrel cannot unpack"},
  };
  for (const Case& c : cases) {
    std::string bytes, why;
    EXPECT_EQ(ReadAll(dos, std::string("D:\\") + c.Name, bytes, why), c.Error) << c.Name << ": " << why;
    EXPECT_EQ(why.rfind(c.Why, 0), 0u) << c.Name << ": " << why;
    EXPECT_EQ(dos.OpenFiles(), 0u) << c.Name;
  }
}

// The tree's bounds are the ZIP drive's: an entry deeper than a DOS path
// reaches, a file beside a folder of its name and a name met twice are left
// out and counted; as deep as DOS reaches is kept.
TEST(RarDrive, EntriesTooDeepAndNamesHeldTwiceAreLeftOutAndCounted) {
  std::string deepest, tooDeep = "0/";
  for (int i = 0; i < 126; ++i) deepest += "a/";
  for (int i = 0; i < 200; ++i) tooDeep += "a/";
  Pack pack(Formats[1]);
  RarMaker()
      .File("KEPT.ANS", "kept")
      .File(tooDeep + "X.ANS", "far too deep")
      .File(deepest + "LAST.ANS", "as deep as DOS reaches")
      .File(deepest + "a/DEEPER.ANS", "one level deeper")
      .File("F", "a file")
      .File("F/IN.ANS", "under a file")
      .File("KEPT.ANS", "again")
      .Write(pack.File);
  pc::DosDevice dos(pack.Config());
  // The first left out, cut to a line's worth.
  const std::string shown = tooDeep.substr(0, 60) + "...";
  EXPECT_EQ(Names(dos, "D:\\*.*"), (std::vector<std::string>{"A", "F", "KEPT.ANS"}));
  EXPECT_EQ(dos.Notices(), (std::vector<std::string>{"archive '" + pack.File.string() +
                                                     "' (drive D:): 4 entries left out: 2 names deeper than a DOS "
                                                     "path reaches, 2 names other entries hold (the first: '" +
                                                     shown + "')"}));
  std::string bytes, why;
  EXPECT_EQ(ReadAll(dos, "D:\\KEPT.ANS", bytes, why), DosOk) << why;
  EXPECT_EQ(bytes, "kept");
}

// LHarc's older methods: libarchive lists them and cannot unpack them, which
// the open says, as it does of a ZIP entry's method.
TEST(LhaDrive, AMethodLibarchiveCannotUnpackIsAReadFaultAtOpenWithTheReason) {
  Pack pack(Formats[0]);
  std::ofstream(pack.File, std::ios::binary)
      << testing_support::LhaMaker().Stored("A.ANS", "stored").Method("B.ANS", "-lh1-", "\x12\x34\x56", 10).Bytes();
  pc::DosDevice dos(pack.Config());
  EXPECT_EQ(Names(dos, "D:\\*.*"), (std::vector<std::string>{"A.ANS", "B.ANS"}));
  std::string bytes, why;
  EXPECT_EQ(ReadAll(dos, "D:\\A.ANS", bytes, why), DosOk) << why;
  EXPECT_EQ(bytes, "stored");
  FileHandle file = 0;
  EXPECT_EQ(dos.OpenFile("D:\\B.ANS", file), pc::DosReadFault);
  EXPECT_EQ(dos.FailureReason(),
            "it is compressed in a way Kestrel cannot unpack (Unsupported lzh compression method -lh1-)");
  EXPECT_EQ(dos.OpenFiles(), 0u);
}

}  // namespace
