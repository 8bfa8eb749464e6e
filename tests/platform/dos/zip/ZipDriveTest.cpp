// A ZIP archive as a DOS drive, through the DOS device: what it lists, how
// its names are made, what reading gives, and what it refuses.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/DosDevice.h"
#include "support/TempDir.h"
#include "support/ZipMaker.h"

namespace {

namespace fs = std::filesystem;
using testing_support::NameCoding;
using testing_support::TempDir;
using testing_support::ZipMaker;
using pc::DosDataError;

// The defaulted equality compares name, attributes, size and packed time together, so a test can
// hold a whole listing against a list of these; since vectors compare element by element, that
// also fixes the order in which the device gives the names.
struct Found {
  std::string Name;
  int Attr;
  uint32_t Size;
  uint32_t Time;
  bool operator==(const Found&) const = default;
};

// Walks one search to its end and keeps what each step put in the record. The search must stop
// with DosNoMoreFiles: a mask that matches nothing gives an empty list without a failure, while
// any other code is reported with the mask, and the names found before it are still returned.
std::vector<Found> Find(pc::DosDevice& dos, const std::string& mask, uint8_t attributes = AttrAnyFile) {
  std::vector<Found> found;
  SearchRec rec;
  uint8_t e = dos.FindFirst(mask, attributes, rec);
  for (; e == DosOk; e = dos.FindNext(rec)) found.push_back({rec.Name, rec.Attr, rec.Size, rec.Time});
  EXPECT_EQ(e, DosNoMoreFiles) << mask;
  return found;
}

std::vector<std::string> Names(const std::vector<Found>& found) {
  std::vector<std::string> names;
  for (const Found& f : found) names.push_back(f.Name);
  return names;
}

// Reads a whole file the way the stream reader does: its size, then blocks
// of at most 64512 bytes. The error of the first failing call, or DosOk,
// and the reason the device gave for it.
uint8_t ReadAll(pc::DosDevice& dos, const std::string& name, std::string& bytes, std::string* why = nullptr) {
  bytes.clear();
  FileHandle file = 0;
  uint8_t e = dos.OpenFile(name, file);
  // The reason is fetched straight after the call it belongs to. Close below is one more call on
  // the device, so asking only at the end could give the state after closing instead of the one
  // after the failure.
  if (why != nullptr) *why = dos.FailureReason();
  if (e != DosOk) return e;
  uint32_t size = 0;
  e = dos.FileSize(file, size);
  std::vector<char> block(64512);
  // The count BlockRead takes is 16 bits wide, hence the blocks. A file of 100000 bytes is read as
  // 64512 and then 35488; an empty one asks for no block and is only opened and closed. The first
  // failing read ends the loop.
  for (uint32_t done = 0; e == DosOk && done < size;) {
    const auto n = uint16_t(std::min<uint32_t>(size - done, 64512));
    e = dos.BlockRead(file, block.data(), n);
    if (why != nullptr) *why = dos.FailureReason();
    // A failed block is not appended, so after an error the caller holds just the blocks that were
    // read in full before it.
    if (e == DosOk) bytes.append(block.data(), n);
    done += n;
  }
  // The file is closed after a failed read too, which is what lets the tests expect no open files
  // after an error. The read's error wins over whatever Close answers.
  const uint8_t closed = dos.Close(file);
  return e != DosOk ? e : closed;
}

// For files expected to be readable. A failure is recorded but does not stop the test, and the
// bytes read up to then are returned, so the caller's own comparison usually fails as well and
// shows how far the read came.
std::string Read(pc::DosDevice& dos, const std::string& name) {
  std::string bytes;
  EXPECT_EQ(ReadAll(dos, name, bytes), DosOk) << name << ": " << dos.FailureReason();
  return bytes;
}

// C: an empty host directory the device starts in; D: the archive, made
// the current drive once mounted.
struct Pack {
  // Store must be declared before Zip, whose initializer uses its path: members are initialized in
  // the order of their declaration. The tests declare the Pack before the device mounted from it,
  // so the device is destroyed first, while both directories still exist.
  TempDir Host, Store;
  fs::path Zip = Store.Path() / "PACK.ZIP";

  // Built afresh at each call, so a test may change its copy, dropping the archive or adding a
  // mount, without touching the next device made from the same Pack.
  pc::MachineConfig Config() const {
    pc::MachineConfig config;
    config.Mounts = {{'C', Host.Str()}};
    config.StartDirectory = Host.Str();
    config.Archives = {{'D', Zip.string()}};
    config.HostPathSet = true;
    return config;
  }
  // The archive has to be on disk before the device is constructed, because the constructor opens
  // it and throws when it cannot. The patches are pairs of byte strings, what to find in the
  // written archive and what to put there. With D: made current, tests can use bare names such as
  // "README.NFO".
  std::unique_ptr<pc::DosDevice> Mount(const ZipMaker& maker,
                                       const std::vector<std::pair<std::string, std::string>>& patches = {}) {
    maker.Write(Zip, patches);
    auto dos = std::make_unique<pc::DosDevice>(Config());
    EXPECT_EQ(dos->ChangeDirectory("D:"), DosOk);
    return dos;
  }
};

// The DOS names of a set of names are those a host directory holding the
// same names gets: same aliases, same numbering, same kinds and sizes.
TEST(ZipDrive, NamesAreTheOnesAHostDirectoryOfTheSameNamesGets) {
  // One set of names, put both into an archive and into a host directory. Expected pins the result
  // down, so that both sides being wrong in the same way does not pass.
  struct Case {
    const char* What;
    std::vector<std::string> Names;  // a trailing "/" makes a folder
    std::string Mask;
    std::vector<std::string> Expected;  // in the order found first/next gives them
  };
  // An alias drops spaces and dots from the stem, keeps six characters in upper case and adds a
  // number; the last dot starts the extension. "a very long name.ans" becomes AVERYL~1.ANS and
  // "archive.tar.gz" ARCHIV~1.GZ. The "case" row needs a host file system that tells upper from
  // lower case, or its three spellings of one name would be a single file in the directory.
  const Case cases[] = {
      {"root", {"README.NFO", "KESTREL.ANS", "ART/", "ART/X.ANS"}, "*.*", {"ART", "KESTREL.ANS", "README.NFO"}},
      {"a folder", {"ART/ACID.ANS", "ART/ICE.NFO", "ART/1990/", "TOP.ANS"}, "ART\\*.*", {".", "..", "1990", "ACID.ANS", "ICE.NFO"}},
      {"a mask in a folder", {"ART/ACID.ANS", "ART/ICE.NFO", "ART/BLOCK.ANS"}, "ART\\*.ANS", {"ACID.ANS", "BLOCK.ANS"}},
      {"long names",
       {"a very long name.ans", "another long one.ans", "Long File Name.nfo", "archive.tar.gz"},
       "*.*",
       {"ANOTHE~1.ANS", "ARCHIV~1.GZ", "AVERYL~1.ANS", "LONGFI~1.NFO"}},
      {"colliding aliases",
       {"longname1.ans", "longname2.ans", "longname3.ans", "LONGNA~1.ANS"},
       "*.*",
       {"LONGNA~1.ANS", "LONGNA~2.ANS", "LONGNA~3.ANS", "LONGNA~4.ANS"}},
      {"case", {"Mixed.Ans", "MIXED.ANS", "mixed.ans", "lower.nfo"}, "*.*", {"LOWER.NFO", "MIXED.ANS", "MIXED~1.ANS", "MIXED~2.ANS"}},
      {"a long folder", {"Scene Pack 1996/INFO.NFO", "Scene Pack 1996/X.ANS"}, "*.*", {"SCENEP~1"}},
      {"hidden dot names", {".hidden.ans", "SHOWN.ANS"}, "*.ANS", {"HIDDEN~1.ANS", "SHOWN.ANS"}},
  };
  for (const Case& c : cases) {
    ZipMaker maker;
    TempDir host;
    for (const std::string& name : c.Names) {
      if (name.back() == '/') {
        maker.Folder(name);
        host.MakeDir(name);
      } else {
        // The content spells out the entry's own name. Should the archive and the directory hand
        // the same aliases to different files, say LONGNA~2.ANS and LONGNA~3.ANS swapped, the
        // lists would still agree and only the bytes would tell.
        maker.File(name, "bytes of " + name);
        host.Write(name, "bytes of " + name);
      }
    }
    Pack pack;
    std::unique_ptr<pc::DosDevice> zip = pack.Mount(maker);
    pc::MachineConfig hostConfig = pack.Config();
    // The archive has to go before the host directory takes its letter: a configuration that gives
    // D: twice is refused by the constructor.
    hostConfig.Archives.clear();
    hostConfig.Mounts.push_back({'D', host.Str()});
    pc::DosDevice dir(hostConfig);

    // The masks carry the drive because only the archive's device was moved to D:; the other still
    // stands in its start directory on C:.
    const std::vector<Found> inZip = Find(*zip, "D:\\" + c.Mask), inDir = Find(dir, "D:\\" + c.Mask);
    EXPECT_EQ(Names(inZip), c.Expected) << c.What;
    // Has to stop the test when the lists differ, since the loop below indexes both with the
    // length of the first.
    ASSERT_EQ(Names(inZip), Names(inDir)) << c.What;
    for (std::size_t i = 0; i < inZip.size(); ++i) {
      // Files in an archive are read-only; nothing else differs.
      EXPECT_EQ(inZip[i].Attr, inDir[i].Attr | ((inDir[i].Attr & AttrDirectory) ? 0 : AttrReadOnly))
          << c.What << " " << inZip[i].Name;
      EXPECT_EQ(inZip[i].Size, inDir[i].Size) << c.What << " " << inZip[i].Name;
    }
    // Every name found opens its own entry.
    const std::string folder = c.Mask.find('\\') == std::string::npos ? "" : c.Mask.substr(0, c.Mask.find('\\') + 1);
    // The names found are relative to the folder of the mask, so it is put back in front:
    // "ART\*.ANS" leaves "ART\", and ACID.ANS is opened as "D:\ART\ACID.ANS". Folders are skipped,
    // "." and ".." among them, as they do not open as files.
    for (const Found& f : inZip) {
      if (f.Attr & AttrDirectory) continue;
      std::string fromZip, fromDir;
      EXPECT_EQ(ReadAll(*zip, "D:\\" + folder + f.Name, fromZip), DosOk) << c.What << " " << f.Name;
      EXPECT_EQ(ReadAll(dir, "D:\\" + folder + f.Name, fromDir), DosOk) << c.What << " " << f.Name;
      EXPECT_EQ(fromZip, fromDir) << c.What << " " << f.Name;
    }
  }
}

// Bit 11 clear: the name is code page 437, and its bytes from 80h up are
// characters like any other non-ASCII ones of a host name: one "_" each in
// the alias. Bit 11 set: UTF-8.
TEST(ZipDrive, CodePage437AndUtf8NamesGetTheAliasesOfTheirCharacters) {
  // Each name comes once in either coding, with its own content, so that a name decoded the wrong
  // way shows in the alias and a mix-up between two entries shows in the bytes.
  ZipMaker maker;
  maker.File("CAF\x90.ANS", "cp437 e acute", NameCoding::Cp437)  // É
      .File("caf\xC3\xA9.nfo", "utf-8 e acute", NameCoding::Utf8)
      .File("\xC9\xCD\xBB.ANS", "cp437 box corners", NameCoding::Cp437)  // ╔═╗
      .File("\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97.NFO", "utf-8 box corners", NameCoding::Utf8)
      .File("PLAIN.ANS", "ascii", NameCoding::Cp437);
  Pack pack;
  auto dos = pack.Mount(maker);
  // The é of caf\xC3\xA9.nfo is two bytes but one character, so it gives CAF_~1 and not CAF__~1.
  // Names that differ in their extension do not collide, which is why both are numbered 1. The
  // underscore sorts after the letters, which puts the box corners last.
  EXPECT_EQ(Names(Find(*dos, "*.*")),
            (std::vector<std::string>{"CAF_~1.ANS", "CAF_~1.NFO", "PLAIN.ANS", "___~1.ANS", "___~1.NFO"}));
  EXPECT_EQ(Read(*dos, "CAF_~1.ANS"), "cp437 e acute");
  EXPECT_EQ(Read(*dos, "CAF_~1.NFO"), "utf-8 e acute");
  EXPECT_EQ(Read(*dos, "___~1.ANS"), "cp437 box corners");
  EXPECT_EQ(Read(*dos, "___~1.NFO"), "utf-8 box corners");
  EXPECT_EQ(Read(*dos, "PLAIN.ANS"), "ascii");
}

TEST(ZipDrive, FoldersComeFromTheirEntriesAndFromThePathsOfFiles) {
  ZipMaker maker;
  // 1990, 1991 and their like have no entry of their own and exist only through the files below
  // them; EMPTY exists only through its entry. A "." part and the empty parts between doubled
  // slashes add no folder: "a//double//FIFTH.ANS" lies in A\DOUBLE.
  maker.File("1990/ACID/FIRST.ANS", "first")
      .File("1990/ICE/SECOND.ANS", "second")
      .File("1991/THIRD.NFO", "third")
      .Folder("EMPTY/")
      .File("./DOTTED/FOURTH.ANS", "fourth")
      .File("a//double//FIFTH.ANS", "fifth");
  Pack pack;
  auto dos = pack.Mount(maker);
  // ZipMaker's one date, packed as DOS keeps it. Folders that are only implied by a file's path
  // must show it too, not a zero time.
  const uint32_t date = pc::PackedDosTime(ZipMaker::Date);
  EXPECT_EQ(Find(*dos, "*.*"), (std::vector<Found>{{"1990", AttrDirectory, 0, date},
                                                   {"1991", AttrDirectory, 0, date},
                                                   {"A", AttrDirectory, 0, date},
                                                   {"DOTTED", AttrDirectory, 0, date},
                                                   {"EMPTY", AttrDirectory, 0, date}}));
  EXPECT_EQ(dos->ChangeDirectory("D:\\1990\\ACID"), DosOk);
  std::string cwd;
  EXPECT_EQ(dos->GetCurrentDirectory(0, cwd), DosOk);
  EXPECT_EQ(cwd, "D:\\1990\\ACID");
  // Below the root a listing starts with "." and "..", which the root's own listing above does not
  // have. The size 5 is the length of "first".
  EXPECT_EQ(Find(*dos, "*.*"), (std::vector<Found>{{".", AttrDirectory, 0, date},
                                                   {"..", AttrDirectory, 0, date},
                                                   {"FIRST.ANS", AttrArchive | AttrReadOnly, 5, date}}));
  EXPECT_EQ(Read(*dos, "FIRST.ANS"), "first");
  EXPECT_EQ(Read(*dos, "..\\..\\1991\\THIRD.NFO"), "third");
  EXPECT_EQ(Read(*dos, "D:\\DOTTED\\FOURTH.ANS"), "fourth");
  EXPECT_EQ(Read(*dos, "D:\\A\\DOUBLE\\FIFTH.ANS"), "fifth");
  EXPECT_EQ(dos->ChangeDirectory("D:\\EMPTY"), DosOk);
  EXPECT_EQ(Names(Find(*dos, "*.*")), (std::vector<std::string>{".", ".."}));
  // Nothing above the root.
  EXPECT_EQ(dos->ChangeDirectory("D:\\.."), DosPathNotFound);
  // The second ".." is the one that fails: the first leads from 1990 to the root, and there is
  // nothing beyond it.
  EXPECT_EQ(dos->ChangeDirectory("D:\\1990\\..\\.."), DosPathNotFound);
  EXPECT_EQ(dos->ChangeDirectory("D:\\NOWHERE"), DosPathNotFound);
  FileHandle file = 0;
  // Three different answers are kept apart: a folder that is not there is DosPathNotFound, a
  // folder opened as a file is DosAccessDenied, and a missing file in a folder that exists is
  // DosFileNotFound.
  EXPECT_EQ(dos->OpenFile("D:\\1990", file), pc::DosAccessDenied);
  EXPECT_EQ(dos->OpenFile("D:\\1990\\NONE.ANS", file), DosFileNotFound);
}

TEST(ZipDrive, EntriesReadAsFilesOnAHostDriveDo) {
  // Numbered lines make the text differ from place to place, so a block from the wrong position
  // cannot pass for the right one. A little over 200000 bytes takes four reads of at most 64512,
  // as three reach only 193536.
  std::string big;
  for (int i = 0; big.size() < 200000; ++i) big += "\x1b[1;3" + std::to_string(i % 8) + "mline " + std::to_string(i) + "\r\n";
  ZipMaker maker;
  // The same text goes in twice, the second time with the stored flag, so that both ways of
  // keeping an entry must give the same bytes. In LINES.TXT the literal is split after \x1a
  // because the "a" of "after" would otherwise be taken as another hex digit of the escape.
  maker.File("BIG.ANS", big)
      .File("STORED.ANS", big, NameCoding::Guess, true)
      .File("EMPTY.ANS", "")
      .File("LINES.TXT", "one\r\ntwo\rthree\nfour\x1a" "after the end");
  Pack pack;
  auto dos = pack.Mount(maker);
  EXPECT_EQ(Read(*dos, "BIG.ANS"), big);
  EXPECT_EQ(Read(*dos, "STORED.ANS"), big);
  EXPECT_EQ(Read(*dos, "EMPTY.ANS"), "");

  // Two files open at once, read in turns, and a read past the end.
  FileHandle a = 0, b = 0;
  ASSERT_EQ(dos->OpenFile("BIG.ANS", a), DosOk);
  ASSERT_EQ(dos->OpenFile("STORED.ANS", b), DosOk);
  uint32_t size = 0;
  EXPECT_EQ(dos->FileSize(a, size), DosOk);
  EXPECT_EQ(size, big.size());
  std::string fromA(1000, '\0'), fromB(1000, '\0');
  // Five rounds, at 0, 1000 and so on to 4000, alternate between the two files. A position or a
  // decompression state shared between handles would show in the second round at the latest.
  for (std::size_t at = 0; at + 1000 <= 5000; at += 1000) {
    ASSERT_EQ(dos->BlockRead(a, fromA.data(), 1000), DosOk);
    ASSERT_EQ(dos->BlockRead(b, fromB.data(), 1000), DosOk);
    EXPECT_EQ(fromA, big.substr(at, 1000));
    EXPECT_EQ(fromB, big.substr(at, 1000));
  }
  EXPECT_EQ(dos->Close(b), DosOk);
  std::vector<char> rest(big.size() - 5000 + 1);
  EXPECT_EQ(dos->BlockRead(a, rest.data(), uint16_t(std::min<std::size_t>(rest.size(), 64512))), DosOk);
  EXPECT_EQ(dos->Close(a), DosOk);
  // With a size of 0 the very first byte is already past the end, so a request for one byte must
  // fail, whereas opening and closing the file work as for any other. The handle variable is free
  // again after the Close above.
  ASSERT_EQ(dos->OpenFile("EMPTY.ANS", a), DosOk);
  char one = 0;
  EXPECT_EQ(dos->BlockRead(a, &one, 1), pc::DosReadPastEnd);
  EXPECT_EQ(dos->Close(a), DosOk);

  // Text lines end at CR LF, CR or LF; 1Ah ends the file.
  FileHandle text = 0;
  ASSERT_EQ(dos->OpenText("LINES.TXT", text), DosOk);
  std::vector<std::string> lines;
  // TextRead gives the text of a line and stops at its end; TextSkipLine then moves over the line
  // ending. The last line ends at 1Ah, so the end of the file is reported there and "after the
  // end" never becomes a line.
  for (bool eof = false; dos->TextEof(text, eof) == DosOk && !eof;) {
    std::string line;
    EXPECT_EQ(dos->TextRead(text, 12, line), DosOk);
    lines.push_back(line);
    EXPECT_EQ(dos->TextSkipLine(text), DosOk);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four"}));
  EXPECT_EQ(dos->Close(text), DosOk);
}

TEST(ZipDrive, NamesThatCouldLeadAwayAndLinksAreLeftOutWithOneNotice) {
  ZipMaker maker;
  // Six names are refused for their form: two with too many "..", one starting at a root, two with
  // a drive letter, and one with a backslash, which is a separator to DOS though not in a ZIP
  // name. The link is counted apart from them, which makes seven in all.
  maker.File("../EVIL.ANS", "climbs out")
      .File("ART/../../ALSO.ANS", "climbs out")
      .File("/ETC/ROOTED.ANS", "absolute")
      .File("C:DRIVE.ANS", "a drive")
      .File("c:/WINDOWS/DRIVE.ANS", "a drive and a root")
      .File("ART\\BACK.ANS", "a backslash")
      .Link("ART/LINK.ANS", "/etc/passwd")
      .File("ART/KEPT.ANS", "kept")
      .File("KEPT.NFO", "kept");
  Pack pack;
  auto dos = pack.Mount(maker);
  EXPECT_EQ(Names(Find(*dos, "*.*")), (std::vector<std::string>{"ART", "KEPT.NFO"}));
  EXPECT_EQ(Names(Find(*dos, "ART\\*.*")), (std::vector<std::string>{".", "..", "KEPT.ANS"}));
  // The counts are grouped by reason, and a single entry stands as the example: the first one left
  // out in the order of the archive.
  EXPECT_EQ(dos->Notices(), (std::vector<std::string>{
                                "archive '" + pack.Zip.string() +
                                "' (drive D:): 7 entries left out: 6 names that could reach outside the archive, "
                                "1 symbolic link (the first: '../EVIL.ANS')"}));
  FileHandle file = 0;
  // Asks for the refused entries by the paths they might have ended up under, so that one that is
  // hidden from the listing but can still be opened would be caught.
  for (const char* name : {"D:\\..\\EVIL.ANS", "D:\\ART\\..\\..\\ALSO.ANS", "D:\\ART\\LINK.ANS", "D:\\BACK.ANS"})
    EXPECT_NE(dos->OpenFile(name, file), DosOk) << name;
  // The host's files keep out of reach too.
  EXPECT_EQ(dos->HostPathOf("D:\\KEPT.NFO"), "");
  EXPECT_EQ(dos->HostPathOf("D:\\"), "");
  EXPECT_EQ(dos->DosPathOfHost(pack.Zip.string()), "");

  // One entry left out is named alone; none, no notice.
  ZipMaker one;
  // With one entry left out the notice uses the singular and puts the name in the brackets without
  // "the first:".
  one.File("../X.ANS", "x").File("Y.ANS", "y");
  EXPECT_EQ(pack.Mount(one)->Notices(),
            (std::vector<std::string>{"archive '" + pack.Zip.string() +
                                      "' (drive D:): 1 entry left out: 1 name that could reach outside the archive "
                                      "('../X.ANS')"}));
  ZipMaker none;
  none.File("Y.ANS", "y");
  EXPECT_TRUE(pack.Mount(none)->Notices().empty());
}

// Of entries of one name the first keeps it, and the others are left out
// and counted: a second file, a file under a file, a file where a folder is.
TEST(ZipDrive, OfEntriesOfOneNameTheFirstInTheCentralDirectoryIsShown) {
  ZipMaker maker;
  // libzip will not write two entries of one name: the second is renamed after.
  maker.File("TWIN.ANS", "first twin")
      .File("TWIX.ANS", "second twin")
      .File("NEST", "a file first")
      .File("NEST/INNER.ANS", "under a file")
      .File("TREE/LEAF.ANS", "a folder first")
      .File("TREE", "then a file")
      .Folder("TREE/");
  Pack pack;
  // TWIX and TWIN are of one length, so the patch moves nothing and the offsets stored in the
  // archive still hold.
  auto dos = pack.Mount(maker, {{"TWIX.ANS", "TWIN.ANS"}});
  // The sizes tell which entry won: 12 is "a file first" and 10 is "first twin". The three left
  // out are the second twin, NEST/INNER.ANS and the file TREE. The entry "TREE/" is not among
  // them, as it only names a folder that is already there.
  EXPECT_EQ(Find(*dos, "*.*"), (std::vector<Found>{{"NEST", AttrArchive | AttrReadOnly, 12, pc::PackedDosTime(ZipMaker::Date)},
                                                   {"TREE", AttrDirectory, 0, pc::PackedDosTime(ZipMaker::Date)},
                                                   {"TWIN.ANS", AttrArchive | AttrReadOnly, 10, pc::PackedDosTime(ZipMaker::Date)}}));
  EXPECT_EQ(Read(*dos, "TWIN.ANS"), "first twin");
  EXPECT_EQ(Read(*dos, "NEST"), "a file first");
  EXPECT_EQ(Read(*dos, "TREE\\LEAF.ANS"), "a folder first");
  EXPECT_EQ(dos->Notices(), (std::vector<std::string>{"archive '" + pack.Zip.string() +
                                                      "' (drive D:): 3 entries left out: 3 names other entries hold "
                                                      "(the first: 'TWIN.ANS')"}));
}

// An entry deeper than a DOS path reaches (255 characters: 126 folders of
// one letter and a file) is left out and counted; so is one whose name is
// flagged UTF-8 and is not, or holds a control byte. The rest mounts.
TEST(ZipDrive, EntriesNoDosPathReachesAndNamesNotAsFlaggedAreLeftOutAndTheRestMounts) {
  // The far too deep name has 32001 folders and, with its file name, 64007 characters, which still
  // fits the 16-bit length a ZIP keeps for a name. It starts with a folder of its own, "0", so a
  // part of it left in the tree would show in the root's listing.
  std::string deepest, tooDeep = "0/";
  for (int i = 0; i < 126; ++i) deepest += "a/";
  for (int i = 0; i < 32000; ++i) tooDeep += "a/";
  ZipMaker maker;
  maker.File("KEPT.ANS", "kept")
      .File(tooDeep + "X.ANS", "far too deep")
      .File(deepest + "LAST.ANS", "as deep as DOS reaches")
      .File(deepest + "a/DEEPER.ANS", "one level deeper")
      .Folder(deepest + "a/b/")
      .File("BADUTF\xC3\xA9.ANS", "a name that is not UTF-8", NameCoding::Utf8)
      .File("CONTR\xC3\xA9.ANS", "a name with control bytes", NameCoding::Utf8)
      .File("caf\xC3\xA9.nfo", "good UTF-8", NameCoding::Utf8)
      .File("NOTE\xC3\xA9.NFO", "a comment that is not UTF-8", NameCoding::Utf8)
      .File("ALSO.NFO", "also kept");
  // libzip writes neither: the names and the comment are broken once written.
  const std::vector<std::pair<std::string, std::string>> patches = {
      {"UTF\xC3\xA9", "UTF\xFF\xFE"}, {"TR\xC3\xA9", "TR\x1b\x07"}, {"remark \xC3\xA9", "remark \xC3\x41"}};
  Pack pack;
  // Written without the patches first, because libzip still has to open the archive and add the
  // comment, and it needs valid UTF-8 for that. The damage is done last, on the raw bytes.
  maker.Write(pack.Zip);
  zip_t* archive = zip_open(pack.Zip.c_str(), 0, nullptr);
  ASSERT_NE(archive, nullptr);
  const zip_int64_t note = zip_name_locate(archive, "NOTE\xC3\xA9.NFO", 0);
  ASSERT_GE(note, 0);
  ASSERT_EQ(zip_file_set_comment(archive, zip_uint64_t(note), "remark \xC3\xA9", 9, ZIP_FL_ENC_UTF_8), 0);
  // Closing is what writes the changed archive to disk, so it has to come before the file is read
  // back.
  ASSERT_EQ(zip_close(archive), 0);
  std::string bytes = testing_support::ReadFile(pack.Zip);
  // A name stands in its local header and again in the central directory, so each place it is
  // found is patched. Every replacement has the length of what it replaces, which keeps the
  // offsets and lengths in the archive true; none contains its own search string, so the search
  // moves on.
  for (const auto& [from, to] : patches)
    for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at)) bytes.replace(at, from.size(), to);
  // The stream is a temporary: it is flushed and closed at the end of this statement, before the
  // device opens the file.
  std::ofstream(pack.Zip, std::ios::binary) << bytes;
  auto dos = std::make_unique<pc::DosDevice>(pack.Config());
  ASSERT_EQ(dos->ChangeDirectory("D:"), DosOk);
  // NOTE_~1.NFO is listed although its comment is broken: a bad comment does not cost an entry its
  // place, only a bad name does.
  EXPECT_EQ(Names(Find(*dos, "*.*")), (std::vector<std::string>{"A", "ALSO.NFO", "CAF_~1.NFO", "KEPT.ANS", "NOTE_~1.NFO"}));
  EXPECT_EQ(Read(*dos, "CAF_~1.NFO"), "good UTF-8");
  EXPECT_EQ(Read(*dos, "NOTE_~1.NFO"), "a comment that is not UTF-8");
  std::string path = "D:";
  for (int i = 0; i < 126; ++i) path += "\\A";
  // "D:" is 2 characters and each of the 126 folders adds 2, which makes 2 + 252 = 254.
  ASSERT_EQ(path.size(), 254u);  // a 127th folder would make 256
  EXPECT_EQ(dos->ChangeDirectory(path), DosOk);
  EXPECT_EQ(Names(Find(*dos, "*.*")), (std::vector<std::string>{".", "..", "LAST.ANS"}));
  EXPECT_EQ(Read(*dos, "LAST.ANS"), "as deep as DOS reaches");
  ASSERT_EQ(dos->Notices().size(), 1u);
  const std::string notice = dos->Notices()[0];
  // The counts and the named example are checked apart, as the example is long. It is the second
  // entry of the archive, the first to be left out, and its name is cut to 60 characters followed
  // by dots.
  EXPECT_EQ(notice.substr(0, notice.find(" (the first")),
            "archive '" + pack.Zip.string() +
                "' (drive D:): 5 entries left out: 2 names that are not UTF-8 as flagged, "
                "3 names deeper than a DOS path reaches");
  // The first named, cut to a line's worth.
  EXPECT_EQ(notice.substr(notice.find(" (the first")), " (the first: '" + tooDeep.substr(0, 60) + "...')");

  // The same from memory, as the fuzz target mounts it.
  pc::ZipMount mount = pc::MountZipBytes(bytes, "memory");
  ASSERT_NE(mount.Tree, nullptr) << mount.Problem;
  EXPECT_EQ(mount.BadNames, 2u);
  EXPECT_EQ(mount.TooDeep, 3u);
}

// Past 2097152 files and folders the tree takes no more: an entry that
// would need more is left out whole, and counted.
TEST(ZipDrive, AnArchiveIsABoundedTreeOfNames) {
  // Each entry needs 1 + 125 + 1 = 127 places. 16513 entries take 2097151 of the 2097152, so one
  // place is still free when the next entry comes: it could get its first folder in but not the
  // rest. With 20 entries more than fit, exactly 20 must be left out.
  constexpr std::size_t Bound = 2097152, PerEntry = 127;  // a folder of its own, 125 below it, a file
  const std::size_t entries = Bound / PerEntry + 20;
  std::string below;
  for (std::size_t i = 0; i < PerEntry - 2; ++i) below += "a/";
  ZipMaker maker;
  for (std::size_t i = 0; i < entries; ++i) maker.File(std::to_string(i) + "/" + below + "X.ANS", "");
  Pack pack;
  auto dos = pack.Mount(maker);
  ASSERT_EQ(dos->Notices().size(), 1u);
  EXPECT_EQ(dos->Notices()[0], "archive '" + pack.Zip.string() + "' (drive D:): 20 entries left out: " +
                                   "20 entries past the drive's bound of names (the first: '" +
                                   (std::to_string(Bound / PerEntry) + "/" + below).substr(0, 60) + "...')");
  // None of a left-out entry is there, not even its first folder.
  std::size_t folders = 0;
  for (const Found& f : Find(*dos, "*.*")) folders += (f.Attr & AttrDirectory) ? 1 : 0;
  EXPECT_EQ(folders, Bound / PerEntry);
  // The last entry that fits, number 16512, is read by its full path, which shows that the tree is
  // complete down to the file right up to the bound.
  std::string path = "D:\\" + std::to_string(Bound / PerEntry - 1);
  for (std::size_t i = 0; i < PerEntry - 2; ++i) path += "\\A";
  EXPECT_EQ(Read(*dos, path + "\\X.ANS"), "");
}

TEST(ZipDrive, ArchivesThatCannotBeDrivesAreRefusedNamingThem) {
  ZipMaker maker;
  for (int i = 0; i < 5; ++i) maker.File("F" + std::to_string(i) + ".ANS", "entry " + std::to_string(i));
  const std::string good = maker.Bytes();
  // The first central directory record and the end record are found by their signatures. The small
  // contents written above hold neither, so the search cannot stop inside an entry.
  const std::size_t central = good.find("PK\x01\x02"), end = good.rfind("PK\x05\x06");
  ASSERT_NE(central, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  std::string brokenSignature = good, wrongCount = good, wrongOffset = good;
  brokenSignature[central + 2] = 'X';
  // The end record keeps the number of entries twice, at 8 and at 10, as 16-bit little-endian
  // values. Setting both low bytes turns 5 into 50, so the two counts still agree with each other
  // but not with the directory.
  wrongCount[end + 8] = wrongCount[end + 10] = 50;
  // The four bytes at 16 give the offset of the central directory; flipping this bit moves it by
  // 16 bytes, into the middle of something else.
  wrongOffset[end + 16] ^= 0x10;
  struct Case {
    const char* What;
    std::string Bytes;
    const char* Says;
  };
  const Case cases[] = {
      {"a text file", "\x1b[1;31mnot an archive\r\n", "not a ZIP archive"},
      {"an empty file", "", "not a ZIP archive (the file is empty)"},
      {"an archive cut in half", good.substr(0, good.size() / 2), "not a ZIP archive, or one cut short or damaged"},
      {"an archive missing its last bytes", good.substr(0, good.size() - 10), "not a ZIP archive"},
      {"a central directory cut short", good.substr(0, central + 20) + good.substr(end), "a damaged ZIP archive"},
      {"a broken central directory entry", brokenSignature, "not a ZIP archive"},
      {"an end record counting entries that are not there", wrongCount, "a damaged ZIP archive"},
      {"an end record pointing elsewhere", wrongOffset, "not a ZIP archive, or one cut short or damaged"},
  };
  for (const Case& c : cases) {
    Pack pack;
    // Written directly rather than through Mount, because here the constructor is expected to
    // throw and has to stand inside the try.
    std::ofstream(pack.Zip, std::ios::binary) << c.Bytes;
    try {
      pc::DosDevice dos(pack.Config());
      ADD_FAILURE() << c.What << " was mounted";
    } catch (const std::invalid_argument& e) {
      const std::string said = e.what();
      // Searching backwards from position 0 can only match at the very start, so this checks that
      // the message begins with the archive's path. What follows is checked by a fragment only.
      EXPECT_EQ(said.rfind("archive '" + pack.Zip.string() + "': ", 0), 0u) << c.What << ": " << said;
      EXPECT_NE(said.find(c.Says), std::string::npos) << c.What << ": " << said;
    }
  }
  Pack pack;
  pc::MachineConfig config = pack.Config();
  // A path with nothing at it and, next, a directory in place of a file are refused with the same
  // exception type as damaged archives.
  config.Archives = {{'D', (pack.Store.Path() / "MISSING.ZIP").string()}};
  EXPECT_THROW(pc::DosDevice{config}, std::invalid_argument);
  config.Archives = {{'D', pack.Store.Str()}};
  EXPECT_THROW(pc::DosDevice{config}, std::invalid_argument);
  // An end record alone is an empty archive: a drive with nothing on it.
  std::ofstream(pack.Zip, std::ios::binary) << std::string("PK\x05\x06", 4) + std::string(18, '\0');
  // The end record is 22 bytes, its signature and 18 zeros, so it counts no entries. The root has
  // no "." or ".." to show, so the search ends with its first call.
  pc::DosDevice empty(pack.Config());
  SearchRec rec;
  EXPECT_EQ(empty.FindFirst("D:\\*.*", AttrAnyFile, rec), DosNoMoreFiles);
}

TEST(ZipDrive, EntriesThatCannotBeReadAnswerWithADosErrorAndWhy) {
  const std::string art(100000, '\xdb');
  ZipMaker maker;
  // The last argument of SHORT and LONG is the size the archive claims: 3 bytes unpack where 10
  // are promised, and 26 where 10 are. In GARBLED every bit is set, which gives the first deflate
  // block the reserved type 3, so unpacking fails at once.
  maker.Deflated("BADCRC.ANS", art, true)
      .Encrypted("SECRET.ANS", "locked")
      .Raw("IMPLODE.ANS", "not really imploded", 6, 300, 0x12345678)
      .Raw("PPMD.ANS", "not really PPMd", 98, 300, 0x12345678)
      .Raw("GARBLED.ANS", std::string(2000, '\xff'), ZIP_CM_DEFLATE, 5000, 0)
      .Deflated("SHORT.ANS", "abc", false, 10)
      .Deflated("LONG.ANS", "abcdefghijklmnopqrstuvwxyz", false, 10)
      .File("GOOD.ANS", "good");
  Pack pack;
  auto dos = pack.Mount(maker);
  struct Case {
    const char* Name;
    uint8_t Error;
    const char* Why;
  };
  const Case cases[] = {
      {"BADCRC.ANS", DosDataError, "its CRC does not match: the archive is damaged"},
      {"SECRET.ANS", pc::DosAccessDenied, "it is encrypted"},
      {"IMPLODE.ANS", pc::DosDataError, "its compressed data is damaged"},
      {"PPMD.ANS", pc::DosReadFault, "it is compressed with method 98 (PPMd), which Kestrel cannot unpack"},
      {"GARBLED.ANS", pc::DosDataError, "its compressed data is damaged"},
      {"SHORT.ANS", pc::DosDataError, "it ends before the size the archive gives it"},
      {"LONG.ANS", pc::DosDataError, "it goes on past the size the archive gives it"},
  };
  // ReadAll returns the first error whether opening or reading gave it, so the table need not say
  // which call fails. No handle may be left over in either case.
  for (const Case& c : cases) {
    std::string bytes, why;
    EXPECT_EQ(ReadAll(*dos, c.Name, bytes, &why), c.Error) << c.Name;
    EXPECT_EQ(why, c.Why) << c.Name;
    EXPECT_EQ(dos->OpenFiles(), 0u) << c.Name;
  }
  EXPECT_EQ(Read(*dos, "GOOD.ANS"), "good");
  // A success clears the reason, so an old one cannot be taken for the cause of a later result.
  EXPECT_EQ(dos->FailureReason(), "");

  // An entry whose local header the central directory puts past the end,
  // read from the file and from memory.
  ZipMaker far;
  far.File("FAR.ANS", "far away").File("NEAR.ANS", "near");
  std::string farBytes = far.Bytes();
  const std::size_t record = farBytes.find("PK\x01\x02");
  ASSERT_NE(record, std::string::npos);
  // In a central directory record the four bytes at 42 are the offset of the local header.
  // Little-endian, these give 7FFFFF00h, far past the end of this small archive. The string needs
  // its explicit length because it begins with a zero byte. The first record found is that of
  // FAR.ANS.
  farBytes.replace(record + 42, 4, std::string("\x00\xff\xff\x7f", 4));
  std::ofstream(pack.Zip, std::ios::binary) << farBytes;
  for (const bool inMemory : {false, true}) {
    pc::MachineConfig config = pack.Config();
    if (inMemory) config.Archives.clear();
    pc::DosDevice device(config);
    // The tree is mounted by hand on the letter that clearing the archives has left free. Mounting
    // itself succeeds either way: the bad offset is only reported when the entry is read, and its
    // neighbour stays readable.
    if (inMemory) device.Mount('D', pc::MountZipBytes(farBytes, "memory").Tree);
    ASSERT_EQ(device.ChangeDirectory("D:"), DosOk) << inMemory;
    std::string bytes, why;
    EXPECT_EQ(ReadAll(device, "FAR.ANS", bytes, &why), DosDataError) << inMemory;
    EXPECT_EQ(why, "its local header lies past the end of the archive: the archive is damaged") << inMemory;
    EXPECT_EQ(Read(device, "NEAR.ANS"), "near") << inMemory;
  }

  // A bad CRC is known at the end only: every read short of it succeeds,
  // and the one that reaches the end fails.
  FileHandle file = 0;
  ASSERT_EQ(dos->OpenFile("BADCRC.ANS", file), DosOk);
  std::vector<char> block(64512);
  EXPECT_EQ(dos->BlockRead(file, block.data(), 64512), DosOk);
  EXPECT_EQ(std::string(block.data(), 64512), art.substr(0, 64512));
  // 64512 + 35487 = 99999, one byte short of the end. The last byte asked for below completes the
  // entry, and only then can the CRC be compared.
  EXPECT_EQ(dos->BlockRead(file, block.data(), uint16_t(art.size() - 64512 - 1)), DosOk);
  EXPECT_EQ(dos->BlockRead(file, block.data(), 1), DosDataError);
  EXPECT_EQ(dos->Close(file), DosOk);
}

// The central directory names where each entry's local header lies; one
// past the end of the archive is damage, said as such.
TEST(ZipDrive, AnEntryWhoseHeaderLiesPastTheEndIsDamage) {
  ZipMaker maker;
  maker.File("FAR.ANS", "far").File("GOOD.ANS", "good");
  // The patch finds the central directory record alone: there the offset field stands right before
  // the name, while in a local header the name follows its length fields, which are not all zero.
  // The lengths are given as 11 because the strings hold zero bytes, and the new offset is
  // 7FFFFFF0h.
  Pack pack;
  // FAR.ANS is the first entry: its local header's offset is 0.
  auto dos = pack.Mount(maker, {{std::string("\0\0\0\0FAR.ANS", 11), std::string("\xf0\xff\xff\x7f" "FAR.ANS", 11)}});
  std::string bytes, why;
  EXPECT_EQ(ReadAll(*dos, "FAR.ANS", bytes, &why), DosDataError);
  EXPECT_EQ(why, "its local header lies past the end of the archive: the archive is damaged");
  EXPECT_EQ(dos->OpenFiles(), 0u);
  EXPECT_EQ(Read(*dos, "GOOD.ANS"), "good");
}

TEST(ZipDrive, TenThousandEntriesAreListedAndOpenedByTheirNames) {
  ZipMaker maker;
  // Of 0 to 9999, 3334 numbers leave no remainder by 3, and 3333 each leave 1 and 2. The last
  // group is spread by its final digit over ten folders, PACK0 to PACK9.
  for (int i = 0; i < 10000; ++i) {
    const std::string n = std::to_string(i);
    // Plain names, long names sharing an alias basis, and folders of them.
    if (i % 3 == 0) maker.File("ART" + n + ".ANS", n);
    else if (i % 3 == 1) maker.File("long file name number " + n + ".ans", n);
    else maker.File("PACK" + std::to_string(i % 10) + "/F" + n + ".NFO", n);
  }
  Pack pack;
  auto dos = pack.Mount(maker);
  const std::vector<Found> root = Find(*dos, "*.*");
  std::set<std::string> unique;
  std::size_t files = 0, folders = 0;
  for (const Found& f : root) {
    unique.insert(f.Name);
    (f.Attr & AttrDirectory ? folders : files) += 1;
  }
  // The 3333 long names all shorten to the same beginning, so this fails if two of them ever get
  // the same number.
  EXPECT_EQ(unique.size(), root.size());
  EXPECT_EQ(files, 3334u + 3333u);
  EXPECT_EQ(folders, 10u);
  EXPECT_EQ(Read(*dos, "ART9999.ANS"), "9999");
  EXPECT_EQ(Read(*dos, "LONGFI~1.ANS"), "1");  // "...number 1.ans" sorts first of them
  EXPECT_EQ(Read(*dos, "PACK8\\F9998.NFO"), "9998");
  // PACK2 holds the numbers with remainder 2 by 3 and final digit 2, which are 2, 32, 62 and so on
  // to 9992: 334 of them.
  EXPECT_EQ(Find(*dos, "PACK2\\*.NFO").size(), 334u);
}

// The archive stays open for the drive's life: it may be replaced, cut or
// rewritten behind DOS's back. What was read at mount still lists; reads
// then give the old bytes, or a DOS error, and never bring the machine down.
TEST(ZipDrive, AnArchiveChangedOnDiskWhileMountedGivesDosErrorsAtWorst) {
  const std::string art(300000, '\xb1');
  ZipMaker maker;
  maker.File("A.ANS", art).File("B.ANS", art, NameCoding::Guess, true).File("C.ANS", "small");
  struct Case {
    const char* What;
    void (*Change)(const fs::path& zip);
  };
  const Case cases[] = {
      {"replaced by another file", [](const fs::path& zip) {
         // Renaming over the old file replaces the name only. The drive's open file still refers
         // to the old data, unlike in the rows that cut or overwrite the file itself.
         ZipMaker().File("OTHER.ANS", "other").Write(zip.string() + ".new");
         fs::rename(zip.string() + ".new", zip);
       }},
      {"removed", [](const fs::path& zip) { fs::remove(zip); }},
      {"cut to nothing", [](const fs::path& zip) { fs::resize_file(zip, 0); }},
      {"cut in half", [](const fs::path& zip) { fs::resize_file(zip, fs::file_size(zip) / 2); }},
      {"overwritten in place", [](const fs::path& zip) {
         const std::string bytes = testing_support::ReadFile(zip);
         // Opened for reading as well, since an output stream alone would first cut the file to
         // nothing. This way its length stays and just the contents change.
         std::ofstream(zip, std::ios::binary | std::ios::in) << std::string(bytes.size(), '\x5a');
       }},
  };
  for (const Case& c : cases) {
    Pack pack;
    auto dos = pack.Mount(maker);
    FileHandle open = 0;
    ASSERT_EQ(dos->OpenFile("A.ANS", open), DosOk);
    std::vector<char> block(64512);
    // A first read before the change leaves the file half read, so whatever the device has
    // buffered or unpacked by then meets the changed archive in the middle of an entry.
    ASSERT_EQ(dos->BlockRead(open, block.data(), 1000), DosOk);
    c.Change(pack.Zip);
    EXPECT_EQ(Names(Find(*dos, "*.*")), (std::vector<std::string>{"A.ANS", "B.ANS", "C.ANS"})) << c.What;
    uint8_t error = DosOk;
    // After the first 1000 bytes, five more reads reach 251000 and the sixth asks for up to 301000
    // of 300000. Even an undisturbed archive can therefore end in DosReadPastEnd, which is why
    // that code is accepted below.
    for (int i = 0; i < 6 && error == DosOk; ++i) error = dos->BlockRead(open, block.data(), 50000);
    EXPECT_TRUE(error == DosOk || error == DosDataError || error == pc::DosReadFault || error == pc::DosReadPastEnd)
        << c.What << ": " << int(error);
    EXPECT_EQ(dos->Close(open), DosOk) << c.What;
    for (const char* name : {"B.ANS", "C.ANS"}) {
      std::string bytes;
      error = ReadAll(*dos, name, bytes);
      EXPECT_TRUE(error == DosOk || error == DosDataError || error == pc::DosReadFault || error == pc::DosReadPastEnd)
          << c.What << " " << name << ": " << int(error);
      // An error is acceptable, wrong bytes are not: a read that reports success must give exactly
      // what the entry held at mount.
      if (error == DosOk) {
        EXPECT_EQ(bytes, std::string(name) == "C.ANS" ? "small" : art) << c.What << " " << name;
      }
    }
  }
}

TEST(ZipDrive, StartsAtTheRootOfAnArchiveDriveAndKeepsIt) {
  Pack pack;
  ZipMaker().File("ART/X.ANS", "x").Write(pack.Zip);
  pc::MachineConfig config = pack.Config();
  config.StartDrive = 'D';
  config.StartDirectory = "/nowhere/at/all";  // not looked at
  pc::DosDevice dos(config);
  EXPECT_EQ(dos.CurrentDirectory(), "D:\\");
  EXPECT_EQ(dos.ChangeDirectory("ART"), DosOk);
  EXPECT_EQ(dos.ChangeDirectory("C:"), DosOk);
  // Reset goes back to the start drive and to its root, not to the ART folder that was current on
  // D: before the change to C:.
  dos.Reset();
  EXPECT_EQ(dos.CurrentDirectory(), "D:\\");
  // D: is still taken by the configured archive after the reset, and a second tree on the same
  // letter is refused instead of replacing the first.
  EXPECT_THROW(dos.Mount('D', pc::MountZipFile(pack.Zip.string()).Tree), std::invalid_argument);

  config.StartDrive = 'E';
  EXPECT_THROW(pc::DosDevice{config}, std::invalid_argument);
  // Start drive and directory are put back to usable values, so that the letter given both to an
  // archive and to a host directory is what the constructor refuses.
  config.StartDrive = 0;
  config.StartDirectory = pack.Host.Str();
  config.Mounts.push_back({'D', pack.Host.Str()});
  EXPECT_THROW(pc::DosDevice{config}, std::invalid_argument);  // D: twice
}

}  // namespace
