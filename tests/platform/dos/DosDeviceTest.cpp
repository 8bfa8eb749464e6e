// The DOS device on temporary host directories mounted as drives.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/DosDevice.h"
#include "platform/dos/DriveD.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using pc::DosAccessDenied;
using pc::DosInvalidHandle;
using pc::DosReadPastEnd;

using Listing = std::vector<std::pair<std::string, int>>;  // name, attribute

// Runs a whole search and returns its entries in the order the device gives them. Any end other
// than DosNoMoreFiles fails the test, so a mask with a bad path must be tested through FindFirst
// itself. No match gives an empty listing.
Listing Find(pc::DosDevice& dos, const std::string& mask, uint8_t attributes, uint8_t* error = nullptr) {
  Listing found;
  SearchRec rec;
  uint8_t e = dos.FindFirst(mask, attributes, rec);
  // Keeps the code of the first call, because the loop below overwrites e with each FindNext.
  if (error != nullptr) *error = e;
  for (; e == DosOk; e = dos.FindNext(rec)) found.emplace_back(rec.Name, rec.Attr);
  EXPECT_EQ(e, DosNoMoreFiles);
  // Handle 0 in the record means that it no longer holds a search in the device.
  EXPECT_EQ(rec.Handle, 0u);
  return found;
}

// Drops the attributes but keeps the order, so comparisons with it also check how a listing is
// sorted.
std::vector<std::string> Names(const Listing& listing) {
  std::vector<std::string> names;
  for (const auto& [name, attr] : listing) names.push_back(name);
  return names;
}

// Opens by DOS name, reads the file in one block and closes it again, so that no handle stays
// behind to upset a later OpenFiles count. A failed open is reported and gives an empty string.
std::string ReadAll(pc::DosDevice& dos, const std::string& name) {
  FileHandle file = 0;
  EXPECT_EQ(dos.OpenFile(name, file), DosOk) << name;
  if (file == 0) return {};
  uint32_t size = 0;
  EXPECT_EQ(dos.FileSize(file, size), DosOk);
  std::string bytes(size, '\0');
  // The block count is 16 bits wide, so this helper suits files below 64 KB; a larger size would
  // be cut by the cast.
  EXPECT_EQ(dos.BlockRead(file, bytes.data(), uint16_t(size)), DosOk);
  EXPECT_EQ(dos.Close(file), DosOk);
  return bytes;
}

// Drive 0 is the current drive, 1 is A:, so 3 is C: and 4 is D:. An error comes back as text,
// which makes a failed comparison show its code. The call can itself move a drive whose directory
// has vanished, so its place in a test matters.
std::string Cwd(pc::DosDevice& dos, uint8_t drive = 0) {
  std::string path;
  const uint8_t error = dos.GetCurrentDirectory(drive, path);
  return error == DosOk ? path : "error " + std::to_string(error);
}

class DosDeviceTest : public testing_support::DriveDTest {};

// A host directory can lie below several mounts. The one with the longest matching path gets it,
// and the other drives start in their roots.
TEST_F(DosDeviceTest, StartsOnTheDriveWhoseDirectoryIsTheLongestPrefix) {
  Dir.MakeDir("art/new");
  pc::MachineConfig config = Config((Dir.Path() / "art/new").string());
  {
    pc::DosDevice dos(config);
    EXPECT_EQ(Cwd(dos), "D:\\ART\\NEW");
    EXPECT_EQ(Cwd(dos, 4), "D:\\ART\\NEW");
    EXPECT_EQ(Cwd(dos, 3), "C:\\");
    EXPECT_EQ(dos.CurrentDirectory(), "D:\\ART\\NEW");
  }
  // E: now covers art, a longer prefix of art/new than the directory of D:. The start becomes
  // E:\NEW and D: falls back to its root. The lower-case letter shows that mounts are accepted in
  // either case.
  config.Mounts.push_back({'e', (Dir.Path() / "art").string()});
  pc::DosDevice dos(config);
  EXPECT_EQ(Cwd(dos), "E:\\NEW");
  EXPECT_EQ(Cwd(dos, 4), "D:\\");
}

TEST_F(DosDeviceTest, RefusesAStartDirectoryOutsideEveryDrive) {
  Dir.MakeDir("a");
  Dir.MakeDir("b");
  pc::MachineConfig config;
  config.Mounts = {{'C', (Dir.Path() / "a").string()}};
  config.StartDirectory = (Dir.Path() / "b").string();
  // Directory b exists, but the single mount covers its sibling a, so no DOS path can name it.
  EXPECT_THROW(pc::DosDevice{config}, std::invalid_argument);
  config.StartDirectory = (Dir.Path() / "missing").string();
  EXPECT_THROW(pc::DosDevice{config}, std::invalid_argument);
  // The start directory is made valid again, so that the last throw can come from nothing but the
  // drive letter '1'.
  config.StartDirectory = (Dir.Path() / "a").string();
  config.Mounts.push_back({'1', Dir.Str()});
  EXPECT_THROW(pc::DosDevice{config}, std::invalid_argument);
}

// Covers both ways in which a host name becomes a DOS name: upper-casing when it fits 8.3, and a
// numbered alias when it is too long or its upper-cased form is taken.
TEST_F(DosDeviceTest, AliasesAndUpperCasedNamesOpenTheRealFiles) {
  Dir.Write("longfilename.ans", "long");
  Dir.Write("readme.txt", "lower");
  Dir.Write("README.TXT", "upper");
  Dir.Write("Mixed.Nfo", "mixed");
  Dir.Write("long directory/inner.ans", "inner");
  pc::DosDevice dos(Config());

  // README.TXT is already spelled as a DOS name and keeps it, so readme.txt has to become
  // README~1.TXT. "long directory" loses its space and is cut to six characters before the ~1.
  EXPECT_EQ(Names(Find(dos, "*.*", AttrAnyFile)),
            (std::vector<std::string>{"LONGDI~1", "LONGFI~1.ANS", "MIXED.NFO", "README.TXT", "README~1.TXT"}));
  EXPECT_EQ(ReadAll(dos, "LONGFI~1.ANS"), "long");
  EXPECT_EQ(ReadAll(dos, "longfi~1.ans"), "long");
  EXPECT_EQ(ReadAll(dos, "README.TXT"), "upper");
  EXPECT_EQ(ReadAll(dos, "README~1.TXT"), "lower");
  EXPECT_EQ(ReadAll(dos, "mixed.nfo"), "mixed");
  EXPECT_EQ(ReadAll(dos, "D:\\LONGDI~1\\INNER.ANS"), "inner");
  // The host path must have the real spelling and not the alias, since the host knows nothing of
  // aliases.
  EXPECT_EQ(dos.HostPathOf("D:\\LONGFI~1.ANS"), (Dir.Path() / "longfilename.ans").string());

  // The host name itself is no DOS name.
  FileHandle file = 0;
  EXPECT_EQ(dos.OpenFile("longfilename.ans", file), DosFileNotFound);

  // Entering through an alias keeps that alias in the current path, and relative names then work
  // below it.
  EXPECT_EQ(dos.ChangeDirectory("LONGDI~1"), DosOk);
  EXPECT_EQ(Cwd(dos), "D:\\LONGDI~1");
  EXPECT_EQ(Names(Find(dos, "*.ANS", AttrAnyFile)), (std::vector<std::string>{"INNER.ANS"}));
  EXPECT_EQ(ReadAll(dos, "INNER.ANS"), "inner");
}

TEST_F(DosDeviceTest, AttributesAndAttributeSets) {
  Dir.Write("plain.ans", "p");
  Dir.Write(".hidden.ans", "h");
  // Removing the write permission for everyone is what makes the entry read-only in the listing
  // below.
  chmod(Dir.Write("locked.ans", "l").c_str(), 0444);
  Dir.MakeDir("sub");
  Dir.MakeDir(".cache");
  pc::DosDevice dos(Config());

  const Listing all = Find(dos, "*.*", AttrAnyFile);
  // A leading dot on the host turns into the hidden attribute. The dot cannot stay in a DOS name,
  // so .cache is given the alias CACHE~1. Directories carry no archive bit.
  EXPECT_EQ(all, (Listing{{"CACHE~1", AttrDirectory | AttrHidden},
                          {"HIDDEN~1.ANS", AttrArchive | AttrHidden},
                          {"LOCKED.ANS", AttrArchive | AttrReadOnly},
                          {"PLAIN.ANS", AttrArchive},
                          {"SUB", AttrDirectory}}));

  struct Case {
    uint8_t Attributes;
    std::vector<std::string> Names;
  };
  // The hidden and directory bits add such entries to the ordinary files instead of selecting them
  // alone. Read-only and archive change nothing: LOCKED.ANS is found with 0 too. The volume label
  // bit alone finds no files.
  const Case cases[] = {
      {0, {"LOCKED.ANS", "PLAIN.ANS"}},
      {AttrReadOnly | AttrArchive, {"LOCKED.ANS", "PLAIN.ANS"}},
      {AttrDirectory, {"LOCKED.ANS", "PLAIN.ANS", "SUB"}},
      {AttrHidden, {"HIDDEN~1.ANS", "LOCKED.ANS", "PLAIN.ANS"}},
      {AttrHidden | AttrDirectory, {"CACHE~1", "HIDDEN~1.ANS", "LOCKED.ANS", "PLAIN.ANS", "SUB"}},
      {AttrVolumeLabel, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Names(Find(dos, "*.*", c.Attributes)), c.Names) << int(c.Attributes);

  SearchRec rec;
  ASSERT_EQ(dos.FindFirst("PLAIN.ANS", 0, rec), DosOk);
  EXPECT_EQ(rec.Size, 1u);
}

TEST_F(DosDeviceTest, DotEntriesExistBelowTheRootOnly) {
  Dir.Write("art/a.ans", "a");
  pc::DosDevice dos(Config());
  EXPECT_EQ(Names(Find(dos, "*.*", AttrDirectory)), (std::vector<std::string>{"ART"}));
  EXPECT_EQ(Find(dos, "D:\\ART\\*.*", AttrDirectory),
            (Listing{{".", AttrDirectory}, {"..", AttrDirectory}, {"A.ANS", AttrArchive}}));
  // The dot entries are directories, so a search with attribute 0 leaves them out. The next search
  // admits directories, but the mask *.ANS does not match the dots.
  EXPECT_EQ(Names(Find(dos, "D:\\ART\\*.*", 0)), (std::vector<std::string>{"A.ANS"}));
  EXPECT_EQ(Names(Find(dos, "D:\\ART\\*.ANS", AttrDirectory)), (std::vector<std::string>{"A.ANS"}));
}

TEST_F(DosDeviceTest, SearchesWithPathsAndTheirErrors) {
  Dir.Write("art/one.ans", "1");
  Dir.Write("art/two.nfo", "2");
  Dir.Write("art/three.ans", "3");
  pc::DosDevice dos(Config());

  EXPECT_EQ(Names(Find(dos, "D:\\ART\\*.ANS", 0)), (std::vector<std::string>{"ONE.ANS", "THREE.ANS"}));
  EXPECT_EQ(Names(Find(dos, "art\\*.nfo", 0)), (std::vector<std::string>{"TWO.NFO"}));
  // A forward slash separates directories just as a backslash does.
  EXPECT_EQ(Names(Find(dos, "ART/T*.*", 0)), (std::vector<std::string>{"THREE.ANS", "TWO.NFO"}));
  ASSERT_EQ(dos.ChangeDirectory("ART"), DosOk);
  // A drive without a backslash is relative to the directory of that drive, here ART.
  EXPECT_EQ(Names(Find(dos, "D:*.NFO", 0)), (std::vector<std::string>{"TWO.NFO"}));
  // A mask without a dot asks for an empty extension, so O* misses ONE.ANS while O*.* finds it.
  EXPECT_EQ(Names(Find(dos, "..\\ART\\O*", 0)), (std::vector<std::string>{}));
  EXPECT_EQ(Names(Find(dos, "..\\ART\\O*.*", 0)), (std::vector<std::string>{"ONE.ANS"}));

  struct Case {
    const char* Mask;
    uint8_t Error;
  };
  // A directory that exists but has no match gives DosNoMoreFiles. A path that cannot be followed
  // gives DosPathNotFound, whether a part is missing, is a file, or names an unknown drive. A
  // character not allowed in names also counts as a bad path.
  const Case cases[] = {
      {"*.DIZ", DosNoMoreFiles},
      {"D:\\MISSING\\*.*", DosPathNotFound},
      {"D:\\ART\\ONE.ANS\\*.*", DosPathNotFound},
      {"Q:\\*.*", DosPathNotFound},
      {"A<B.ANS", DosPathNotFound},
  };
  for (const Case& c : cases) {
    SearchRec rec;
    EXPECT_EQ(dos.FindFirst(c.Mask, AttrAnyFile, rec), c.Error) << c.Mask;
    EXPECT_EQ(rec.Handle, 0u);
  }
  // A search that fails at its first call must not leave an entry in the device's table.
  EXPECT_EQ(dos.ActiveSearches(), 0u);
}

TEST_F(DosDeviceTest, SearchHandlesAreFreedAndStaleOnesEnd) {
  Dir.Write("a.ans", "");
  Dir.Write("b.ans", "");
  pc::DosDevice dos(Config());
  SearchRec first, second;
  ASSERT_EQ(dos.FindFirst("*.ANS", 0, first), DosOk);
  ASSERT_EQ(dos.FindFirst("*.ANS", 0, second), DosOk);
  EXPECT_NE(first.Handle, second.Handle);
  // Two matches exist and each record has received one, so both searches are still open.
  EXPECT_EQ(dos.ActiveSearches(), 2u);
  EXPECT_EQ(first.Name, "A.ANS");
  ASSERT_EQ(dos.FindNext(first), DosOk);
  EXPECT_EQ(first.Name, "B.ANS");
  // The search is released as soon as its last match is handed out, not when the end is reported.
  // The count therefore falls to 1 here, before the FindNext that gives DosNoMoreFiles.
  EXPECT_EQ(dos.ActiveSearches(), 1u);
  EXPECT_EQ(dos.FindNext(first), DosNoMoreFiles);
  // A new search in a record ends the one it held.
  ASSERT_EQ(dos.FindFirst("A.ANS", 0, second), DosOk);
  // The old search in the record was ended and the new one has A.ANS as its single match, so it
  // was released at once. That leaves none.
  EXPECT_EQ(dos.ActiveSearches(), 0u);
  SearchRec stale;
  // A handle the device never gave out has to end like a finished search and must not reach
  // another one's state.
  stale.Handle = 12345;
  EXPECT_EQ(dos.FindNext(stale), DosNoMoreFiles);
  // Abandoned searches do not pile up.
  for (int i = 0; i < 200; ++i) {
    SearchRec rec;
    // Each round leaves B.ANS unread in a record that then goes out of scope, and the device is
    // not told of it.
    ASSERT_EQ(dos.FindFirst("*.ANS", 0, rec), DosOk);
  }
  // 200 searches were abandoned, so the device has to drop old ones itself to stay within 64.
  EXPECT_LE(dos.ActiveSearches(), 64u);
}

// Each drive remembers its own current directory, and one drive is current. A bare letter switches
// drives without moving either of them.
TEST_F(DosDeviceTest, DrivesKeepTheirOwnDirectories) {
  Dir.MakeDir("art/new");
  Dir.MakeDir("other");
  TempDir second;
  second.MakeDir("music");
  pc::MachineConfig config = Config();
  config.Mounts.push_back({'F', second.Str()});
  pc::DosDevice dos(config);

  ASSERT_EQ(dos.ChangeDirectory("ART"), DosOk);
  EXPECT_EQ(dos.ChangeDirectory("F:\\MUSIC"), DosOk);  // a path with a drive selects it
  EXPECT_EQ(Cwd(dos), "F:\\MUSIC");
  EXPECT_EQ(Cwd(dos, 4), "D:\\ART");
  EXPECT_EQ(dos.ChangeDirectory("D:"), DosOk);
  EXPECT_EQ(Cwd(dos), "D:\\ART");
  EXPECT_EQ(dos.ChangeDirectory("f:"), DosOk);
  EXPECT_EQ(Cwd(dos), "F:\\MUSIC");
  EXPECT_EQ(dos.ChangeDirectory("D:NEW"), DosOk);  // relative to D:'s own directory
  EXPECT_EQ(Cwd(dos), "D:\\ART\\NEW");
  // From \ART\NEW the two parent steps reach the root, and then OTHER is entered. One trailing
  // backslash is accepted.
  EXPECT_EQ(dos.ChangeDirectory("..\\..\\OTHER\\"), DosOk);
  EXPECT_EQ(Cwd(dos), "D:\\OTHER");
  // A path with a leading backslash but no drive starts at the root of the current drive, and the
  // "." part is skipped.
  EXPECT_EQ(dos.ChangeDirectory("\\ART\\.\\NEW"), DosOk);
  EXPECT_EQ(Cwd(dos), "D:\\ART\\NEW");

  // The drive probe of the directory list: exactly the mounted drives answer.
  std::string answered;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    // The braces build a string of two characters, such as "A:". With parentheses the letter would
    // be taken as a count of colons.
    if (dos.ChangeDirectory(std::string{letter, ':'}) == DosOk) answered += letter;
  }
  EXPECT_EQ(answered, "CDF");
  EXPECT_EQ(Cwd(dos), "F:\\MUSIC");  // the last drive that answered
  EXPECT_EQ(dos.ChangeDirectory("D:\\ART\\NEW"), DosOk);
  EXPECT_EQ(Cwd(dos), "D:\\ART\\NEW");
}

TEST_F(DosDeviceTest, DirectoryErrors) {
  Dir.Write("art/file.ans", "x");
  pc::DosDevice dos(Config());
  struct Case {
    const char* Path;
    uint8_t Error;
  };
  // A bare drive that does not exist gives DosInvalidDrive, while the same drive with a path after
  // it gives DosPathNotFound. A doubled backslash at the end, wildcards and an empty path are
  // refused as well.
  const Case cases[] = {
      {"Q:", DosInvalidDrive},
      {"1:", DosInvalidDrive},
      {"MISSING", DosPathNotFound},
      {"D:\\ART\\MISSING", DosPathNotFound},
      {"ART\\FILE.ANS", DosPathNotFound},
      {"Q:\\ART", DosPathNotFound},
      {"", DosPathNotFound},
      {"AR*", DosPathNotFound},
      {"ART\\\\", DosPathNotFound},
      {"A<T", DosPathNotFound},
      {"...", DosPathNotFound},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos.ChangeDirectory(c.Path), c.Error) << c.Path;
    // A failed change must leave both the drive and its directory as they were.
    EXPECT_EQ(Cwd(dos), "D:\\") << c.Path;
  }
  std::string path;
  // Drives are counted from A: as 1, which makes Q: 17. The 27 below lies past Z:.
  EXPECT_EQ(dos.GetCurrentDirectory(17, path), DosInvalidDrive);  // Q:
  EXPECT_EQ(dos.GetCurrentDirectory(27, path), DosInvalidDrive);
}

TEST_F(DosDeviceTest, PathsNeverLeaveTheirDrive) {
  TempDir outside;
  outside.Write("secret.txt", "secret");
  outside.MakeDir("away");
  Dir.Write("art/a.ans", "a");
  fs::create_directory_symlink(outside.Path() / "away", Dir.Path() / "out");
  fs::create_symlink(outside.Path() / "secret.txt", Dir.Path() / "secret.txt");
  fs::create_symlink(Dir.Path() / "nowhere", Dir.Path() / "dangling.txt");
  // This link and the next lead to places inside the drive, one by an absolute and one by a
  // relative target. The three above lead outside or nowhere.
  fs::create_directory_symlink(Dir.Path() / "art", Dir.Path() / "link");
  fs::create_symlink("art/a.ans", Dir.Path() / "b.ans");
  pc::MachineConfig config = Config();
  config.Mounts.push_back({'C', (Dir.Path() / "art").string()});  // no "/" behind the drives now
  pc::DosDevice dos(config);

  // Links out of the drive are not listed and not followed; links inside are.
  EXPECT_EQ(Names(Find(dos, "*.*", AttrAnyFile)), (std::vector<std::string>{"ART", "B.ANS", "LINK"}));
  FileHandle file = 0;
  // A link that leaves the drive answers exactly like a name that does not exist, and so does the
  // dangling one after it.
  EXPECT_EQ(dos.OpenFile("SECRET.TXT", file), DosFileNotFound);
  EXPECT_EQ(dos.OpenText("DANGLING.TXT", file), DosFileNotFound);
  EXPECT_EQ(dos.ChangeDirectory("OUT"), DosPathNotFound);
  EXPECT_EQ(ReadAll(dos, "B.ANS"), "a");
  ASSERT_EQ(dos.ChangeDirectory("LINK"), DosOk);
  // The DOS path keeps the name of the link and does not turn into D:\ART, the directory behind
  // it.
  EXPECT_EQ(Cwd(dos), "D:\\LINK");
  EXPECT_EQ(ReadAll(dos, "A.ANS"), "a");
  EXPECT_EQ(dos.ChangeDirectory(".."), DosOk);
  EXPECT_EQ(Cwd(dos), "D:\\");

  // Each path climbs above a root, some directly and one after first going down: ART\..\.. is back
  // at the root after its second part and fails at the third. The current directory is D:\, so
  // ".." alone fails too.
  for (const char* path : {"..", "D:\\..", "D:\\..\\..", "\\..\\ART", "ART\\..\\..", "C:\\..\\.."}) {
    EXPECT_EQ(dos.ChangeDirectory(path), DosPathNotFound) << path;
    SearchRec rec;
    EXPECT_EQ(dos.FindFirst(std::string(path) + "\\*.*", AttrAnyFile, rec), DosPathNotFound) << path;
  }
  EXPECT_EQ(dos.OpenFile("..\\SECRET.TXT", file), DosPathNotFound);
  // HostPathOf has no error code, so an empty string stands for a path that cannot be resolved.
  EXPECT_EQ(dos.HostPathOf("D:\\..\\SECRET.TXT"), "");
  EXPECT_EQ(Cwd(dos), "D:\\");
  // None of the refused opens may have taken a handle.
  EXPECT_EQ(dos.OpenFiles(), 0u);
}

TEST_F(DosDeviceTest, AVanishedDriveIsNotReady) {
  const fs::path gone = Dir.MakeDir("gone");
  Dir.MakeDir("start");
  pc::MachineConfig config = Config((Dir.Path() / "start").string());
  config.Mounts.push_back({'E', gone.string()});
  pc::DosDevice dos(config);
  ASSERT_EQ(dos.ChangeDirectory("E:"), DosOk);
  // The directory of the mount itself goes while E: is current. The drive still exists for DOS but
  // has nothing behind it.
  fs::remove(gone);

  std::string path;
  EXPECT_EQ(dos.GetCurrentDirectory(0, path), DosNotReady);
  EXPECT_EQ(dos.GetCurrentDirectory(5, path), DosNotReady);
  SearchRec rec;
  EXPECT_EQ(dos.FindFirst("*.*", AttrDirectory, rec), DosNotReady);
  EXPECT_EQ(dos.FindFirst("E:\\*.*", AttrDirectory, rec), DosNotReady);
  EXPECT_EQ(dos.ChangeDirectory("E:\\"), DosNotReady);
  // Selecting the bare drive fails as if there were no such drive, so a probe over the letters
  // passes it by. With a path, as in the line above, the error is DosNotReady.
  EXPECT_EQ(dos.ChangeDirectory("E:"), DosInvalidDrive);
  FileHandle file = 0;
  EXPECT_EQ(dos.OpenFile("E:\\X.ANS", file), DosNotReady);
  // The directory list's fallback: back to the start directory, drive included.
  EXPECT_EQ(dos.ChangeDirectory("D:\\START"), DosOk);
  EXPECT_EQ(Cwd(dos), "D:\\START");

  fs::create_directory(gone);  // a medium again
  // The host is looked at again on every such call, so the drive returns without a new device.
  EXPECT_EQ(dos.ChangeDirectory("E:"), DosOk);
  EXPECT_EQ(Cwd(dos), "E:\\");
}

TEST_F(DosDeviceTest, ARemovedCurrentDirectoryIsNotLookedInUntilTheDriveIsAskedForIt) {
  Dir.Write("art/a.ans", "parent's");
  Dir.Write("art/new/a.ans", "its own");
  pc::DosDevice dos(Config());
  ASSERT_EQ(dos.ChangeDirectory("ART\\NEW"), DosOk);
  fs::remove_all(Dir.Path() / "art/new");

  // Names are looked up where they were listed, never in the parent.
  FileHandle file = 0;
  // ART also holds an A.ANS. Falling back to the parent would open that file, a different one from
  // the file that was listed.
  EXPECT_EQ(dos.OpenFile("A.ANS", file), DosPathNotFound);
  EXPECT_EQ(dos.Describe("A.ANS"), "D:\\ART\\NEW\\A.ANS");
  SearchRec rec;
  EXPECT_EQ(dos.FindFirst("*.*", AttrAnyFile, rec), DosPathNotFound);
  EXPECT_EQ(dos.ChangeDirectory("SUB"), DosPathNotFound);
  // CurrentDirectory reports the remembered path and leaves it alone. The Cwd helper must not be
  // used here, because its GetCurrentDirectory call would move the drive up to ART and spoil the
  // checks that follow.
  EXPECT_EQ(dos.CurrentDirectory(), "D:\\ART\\NEW");
  EXPECT_EQ(dos.HostPathOf("A.ANS"), "");
  // Up from it is still a way out.
  EXPECT_EQ(dos.HostPathOf(".."), (Dir.Path() / "art").string());

  // Asked for its directory, the drive goes on from the nearest one left.
  EXPECT_EQ(Cwd(dos), "D:\\ART");
  // The same name now opens the parent's file, since the drive has really moved to ART.
  EXPECT_EQ(ReadAll(dos, "A.ANS"), "parent's");
  EXPECT_EQ(Names(Find(dos, "*.*", AttrDirectory)), (std::vector<std::string>{".", "..", "A.ANS"}));

  // Several levels gone at once.
  Dir.MakeDir("deep/er/still");
  ASSERT_EQ(dos.ChangeDirectory("\\DEEP\\ER\\STILL"), DosOk);
  // This takes still along with er, so the drive has to climb two levels to find DEEP.
  fs::remove_all(Dir.Path() / "deep/er");
  EXPECT_EQ(Cwd(dos), "D:\\DEEP");
  fs::remove_all(Dir.Path() / "deep");
  // The climb ends at the root, which is still there.
  EXPECT_EQ(Cwd(dos), "D:\\");
}

// On a FAT disk an alias, once given, means its file while it is there, and a
// new file gets an alias nobody has. Each step changes the directory, then
// lists it and opens every name listed.
TEST_F(DosDeviceTest, NamesGivenKeepTheirMeaningWhileTheDirectoryChanges) {
  using Opened = std::vector<std::pair<std::string, std::string>>;  // DOS name, content
  // One change to the directory and what must be true after it. Add and Remove hold host names and
  // are carried out first; then the full listing is compared, and each name in Gone must fail to
  // open.
  struct Step {
    const char* What;
    std::vector<std::string> Add, Remove;
    Opened Listed;
    std::vector<std::string> Gone;  // given before, now found nowhere
  };
  // The steps build on each other, so their order matters. LONGNA~1 shows the rule: its file is
  // removed, a new longname_d.ans gets ~4 and not the free ~1, and when longname_b.ans returns it
  // has ~1 again. In the last step readme.txt keeps README.TXT because it was given that name
  // earlier, although the new file is spelled exactly so.
  const Step steps[] = {
      {"first listing", {"longname_b.ans", "longname_c.ans", "readme.txt"}, {},
       {{"LONGNA~1.ANS", "longname_b.ans"}, {"LONGNA~2.ANS", "longname_c.ans"}, {"README.TXT", "readme.txt"}}, {}},
      {"a sibling sorting first", {"longname_a.ans"}, {},
       {{"LONGNA~1.ANS", "longname_b.ans"}, {"LONGNA~2.ANS", "longname_c.ans"}, {"LONGNA~3.ANS", "longname_a.ans"},
        {"README.TXT", "readme.txt"}}, {}},
      {"an entry removed", {}, {"longname_b.ans"},
       {{"LONGNA~2.ANS", "longname_c.ans"}, {"LONGNA~3.ANS", "longname_a.ans"}, {"README.TXT", "readme.txt"}},
       {"LONGNA~1.ANS"}},
      {"its alias goes to nobody new", {"longname_d.ans"}, {},
       {{"LONGNA~2.ANS", "longname_c.ans"}, {"LONGNA~3.ANS", "longname_a.ans"}, {"LONGNA~4.ANS", "longname_d.ans"},
        {"README.TXT", "readme.txt"}}, {"LONGNA~1.ANS"}},
      {"the same host name back again", {"longname_b.ans"}, {},
       {{"LONGNA~1.ANS", "longname_b.ans"}, {"LONGNA~2.ANS", "longname_c.ans"}, {"LONGNA~3.ANS", "longname_a.ans"},
        {"LONGNA~4.ANS", "longname_d.ans"}, {"README.TXT", "readme.txt"}}, {}},
      {"another spelling of a name given", {"README.TXT"}, {},
       {{"LONGNA~1.ANS", "longname_b.ans"}, {"LONGNA~2.ANS", "longname_c.ans"}, {"LONGNA~3.ANS", "longname_a.ans"},
        {"LONGNA~4.ANS", "longname_d.ans"}, {"README.TXT", "readme.txt"}, {"README~1.TXT", "README.TXT"}}, {}},
  };
  // One device serves all steps, since it is the device that remembers which names were given.
  pc::DosDevice dos(Config());
  for (const Step& step : steps) {
    SCOPED_TRACE(step.What);
    // Each file contains its own host name, so reading through an alias tells which file the alias
    // really opened.
    for (const std::string& name : step.Add) Dir.Write(name, name);
    for (const std::string& name : step.Remove) fs::remove(Dir.Path() / name);
    Opened opened;
    for (const std::string& name : Names(Find(dos, "*.*", AttrAnyFile))) opened.emplace_back(name, ReadAll(dos, name));
    EXPECT_EQ(opened, step.Listed);
    for (const std::string& name : step.Gone) {
      FileHandle file = 0;
      EXPECT_EQ(dos.OpenFile(name, file), DosFileNotFound) << name;
    }
  }

  // A directory entered through its alias stays the one entered.
  Dir.MakeDir("long directory b");
  // No listing has shown this directory, so the lookup itself gives out the alias and has to
  // remember it.
  ASSERT_EQ(dos.ChangeDirectory("LONGDI~1"), DosOk);
  // This name sorts before the other one. If aliases were numbered afresh, it would take LONGDI~1
  // from the directory already entered.
  Dir.MakeDir("long directory a");
  ASSERT_EQ(dos.ChangeDirectory(".."), DosOk);
  EXPECT_EQ(dos.HostPathOf("LONGDI~1"), (Dir.Path() / "long directory b").string());
  EXPECT_EQ(dos.HostPathOf("LONGDI~2"), (Dir.Path() / "long directory a").string());

  // And across a reboot of the machine, as on a disk.
  dos.Reset();
  // Numbering afresh in sorted order would make ~3 longname_c.ans, after a and b. Getting
  // longname_a.ans shows that Reset keeps the names given.
  EXPECT_EQ(ReadAll(dos, "LONGNA~3.ANS"), "longname_a.ans");
}

// The search for one name looks only at the spellings of that name; what it
// finds is what a listing first would have given, and the listing after it
// agrees.
TEST_F(DosDeviceTest, ALookupBeforeAnyListingGivesTheNamesAListingWould) {
  // The names differ by case, by length and by an extension of four characters, and all of them
  // compete for KESTREL.MSK or an alias of it.
  for (const char* name : {"kestrel.msk", "Kestrel.msk", "kestrel-old.msk", "KESTREL.MSK2"}) Dir.Write(name, name);
  Dir.MakeDir("p");
  Dir.Write("p/kestrel.msk", "in p");
  fs::create_symlink(Dir.Path() / "nowhere", Dir.Path() / "KESTREL.MSK");  // dangles: not shown

  // Two devices are needed because each remembers the names it gave. One lists before it opens
  // anything, the other looks up a single name first, and both must agree.
  pc::DosDevice listedFirst(Config());
  const std::vector<std::string> listing = Names(Find(listedFirst, "*.*", 0));
  std::vector<std::string> contents;
  for (const std::string& name : listing) contents.push_back(ReadAll(listedFirst, name));

  pc::DosDevice lookedUpFirst(Config());
  // The file is found in the current directory, before D:\P is tried, so the result has no
  // directory in front.
  EXPECT_EQ(lookedUpFirst.FileSearch("KESTREL.MSK", "D:\\P"), "KESTREL.MSK");
  // The dangling KESTREL.MSK has the exact spelling but is not shown, so it must not claim the
  // name. Kestrel.msk gets it.
  EXPECT_EQ(ReadAll(lookedUpFirst, "KESTREL.MSK"), "Kestrel.msk");
  EXPECT_EQ(Names(Find(lookedUpFirst, "*.*", 0)), listing);
  for (std::size_t i = 0; i < listing.size(); ++i) EXPECT_EQ(ReadAll(lookedUpFirst, listing[i]), contents[i]);
  EXPECT_EQ(listing, (std::vector<std::string>{"KESTREL.MSK", "KESTRE~1.MSK", "KESTRE~2.MSK", "KESTRE~3.MSK"}));
}

TEST_F(DosDeviceTest, PathIsTranslatedToDosDirectories) {
  TempDir outside;
  Dir.MakeDir("bin");
  Dir.MakeDir("tools/long directory");
  pc::MachineConfig config = Config();
  config.Mounts.push_back({'C', (Dir.Path() / "tools").string()});
  // Of these entries just three can be named in DOS. The outside, relative, empty and missing ones
  // are dropped, and the order of the rest is kept. The long directory lies below both D: and C:,
  // and C: wins with the longer prefix, giving C:\LONGDI~1. The slash at the end of tools does no
  // harm.
  config.HostPath = (Dir.Path() / "bin").string() + ":" + outside.Str() + ":relative/bin::" +
                    (Dir.Path() / "missing").string() + ":" + (Dir.Path() / "tools/long directory").string() +
                    ":" + (Dir.Path() / "tools").string() + "/";
  pc::DosDevice dos(config);
  EXPECT_EQ(dos.GetEnv("PATH"), "D:\\BIN;C:\\LONGDI~1;C:\\");
  EXPECT_EQ(dos.GetEnv("path"), "D:\\BIN;C:\\LONGDI~1;C:\\");
  // A variable that is not set reads as an empty string, not as an error.
  EXPECT_EQ(dos.GetEnv("COMSPEC"), "");

  config.HostPath.clear();
  EXPECT_EQ(pc::DosDevice(config).GetEnv("PATH"), "");
}

TEST_F(DosDeviceTest, FileSearchTriesTheCurrentDirectoryThenEachListedOne) {
  Dir.Write("p1/kestrel.msk", "1");
  Dir.Write("p2/KESTREL.MSK", "2");
  Dir.MakeDir("p0/kestrel.msk");  // a directory of that name does not count
  Dir.Write("p3/long name/KESTREL.MSK", "3");
  Dir.MakeDir("work");
  pc::DosDevice dos(Config((Dir.Path() / "work").string()));

  EXPECT_EQ(dos.FileSearch("KESTREL.MSK", "D:\\P0;D:\\P1;D:\\P2"), "D:\\P1\\KESTREL.MSK");
  // Empty entries are skipped and a trailing backslash is not doubled in the result. P2 stands
  // before P1 here, so its file is the one found.
  EXPECT_EQ(dos.FileSearch("KESTREL.MSK", "D:\\P0\\;;D:\\P2\\;D:\\P1"), "D:\\P2\\KESTREL.MSK");
  EXPECT_EQ(dos.FileSearch("KESTREL.MSK", "D:\\P3\\LONGNA~1"), "D:\\P3\\LONGNA~1\\KESTREL.MSK");
  EXPECT_EQ(dos.FileSearch("KESTREL.MSK", "D:\\P0;D:\\MISSING"), "");
  EXPECT_EQ(dos.FileSearch("KESTREL.MSK", ""), "");
  EXPECT_EQ(dos.FileSearch("KESTREL.MSK", "D:"), "");  // D:'s directory is WORK
  // The result is the entry as it was written plus the name; a relative entry stays relative.
  EXPECT_EQ(dos.FileSearch("KESTREL.MSK", "..\\P2"), "..\\P2\\KESTREL.MSK");

  Dir.Write("work/kestrel.msk", "here");
  // The current directory comes before the list, and a hit there is the bare name. The file is
  // written this late because it would have hidden every result above.
  EXPECT_EQ(dos.FileSearch("KESTREL.MSK", "D:\\P1"), "KESTREL.MSK");
}

// Reads a text file the way a program does: ask for the end, read up to width characters, then
// skip the rest of the line. Without the skip, the tail of a long line would be read as a line of
// its own.
std::vector<std::string> Lines(pc::DosDevice& dos, const std::string& name, std::size_t width) {
  std::vector<std::string> lines;
  FileHandle file = 0;
  EXPECT_EQ(dos.OpenText(name, file), DosOk);
  bool eof = false;
  // The limit keeps a reader that never reports the end from hanging the test; the check of eof
  // after the loop then fails.
  for (int guard = 0; guard < 100; ++guard) {
    EXPECT_EQ(dos.TextEof(file, eof), DosOk);
    if (eof) break;
    std::string line;
    EXPECT_EQ(dos.TextRead(file, width, line), DosOk);
    EXPECT_EQ(dos.TextSkipLine(file), DosOk);
    lines.push_back(line);
  }
  EXPECT_TRUE(eof);
  EXPECT_EQ(dos.Close(file), DosOk);
  return lines;
}

TEST_F(DosDeviceTest, TextFilesEndLinesAtCrLfCrOrLfAndEndAtEofCharacter) {
  struct Case {
    std::string Bytes;
    std::size_t Width;
    std::vector<std::string> Lines;
  };
  // The x's fill offsets 0 to 16382, the CR stands at 16383 and the LF at 16384. If the reader
  // forgot the CR when it refilled, the LF would add an empty line before Y.
  const std::string longLine(16383, 'x');  // the CR LF falls across the read buffer's end
  // A line end closes a line and does not open another, so a final one adds nothing. CR LF counts
  // once, but LF CR counts twice, which gives the empty line in A, "", B. Character 1A ends the
  // file wherever it stands, and what follows is not read. With width 12, the sixteen letters are
  // cut after L.
  const Case cases[] = {
      {"", 12, {}},
      {"*.ANS\r\n*.TXT\r\n*.DIZ\r\n", 12, {"*.ANS", "*.TXT", "*.DIZ"}},
      {"*.ANS\n*.TXT", 12, {"*.ANS", "*.TXT"}},
      {"A\rB\r", 12, {"A", "B"}},
      {"A\n\rB", 12, {"A", "", "B"}},
      {"\r\n\r\n", 12, {"", ""}},
      {"A\r\n\x1A\r\nB\r\n", 12, {"A"}},
      {"AB\x1A" "CD", 12, {"AB"}},
      {"\x1A", 12, {}},
      {"ABCDEFGHIJKLMNOP\r\nQ", 12, {"ABCDEFGHIJKL", "Q"}},
      {" *.ANS  \r\n", 12, {" *.ANS  "}},
      {longLine + "\r\nY", 20000, {longLine, "Y"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "T" + std::to_string(++n) + ".TXT";
    Dir.Write(name, c.Bytes);
    pc::DosDevice dos(Config());
    EXPECT_EQ(Lines(dos, name, c.Width), c.Lines) << "case " << n;
  }
}

TEST_F(DosDeviceTest, ByteFilesGiveTheirSizeAndExactBlocks) {
  // The size is just under 64 KB and takes one block of 64512 bytes plus a remainder of 1000.
  std::string bytes(64512 + 1000, '\0');
  // i * 7 alone would repeat every 256 bytes. Adding i / 256 shifts each stretch of 256, so a
  // block read from the wrong offset does not compare equal.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 + i / 256);
  Dir.Write("big.bin", bytes);
  Dir.Write("empty.bin", "");
  pc::DosDevice dos(Config());

  FileHandle file = 0;
  ASSERT_EQ(dos.OpenFile("BIG.BIN", file), DosOk);
  uint32_t size = 0;
  ASSERT_EQ(dos.FileSize(file, size), DosOk);
  EXPECT_EQ(size, bytes.size());
  std::vector<char> block(64512);
  ASSERT_EQ(dos.BlockRead(file, block.data(), 64512), DosOk);
  EXPECT_EQ(std::memcmp(block.data(), bytes.data(), 64512), 0);
  // Of the 1000 bytes left this takes 999, and the next read takes the last one. That puts the
  // file exactly at its end, where reading 0 bytes still succeeds and reading 1 does not.
  ASSERT_EQ(dos.BlockRead(file, block.data(), 999), DosOk);
  EXPECT_EQ(std::memcmp(block.data(), bytes.data() + 64512, 999), 0);
  ASSERT_EQ(dos.BlockRead(file, block.data(), 1), DosOk);
  EXPECT_EQ(block[0], bytes.back());
  EXPECT_EQ(dos.BlockRead(file, block.data(), 0), DosOk);
  EXPECT_EQ(dos.BlockRead(file, block.data(), 1), DosReadPastEnd);
  EXPECT_EQ(dos.Close(file), DosOk);

  ASSERT_EQ(dos.OpenFile("BIG.BIN", file), DosOk);
  ASSERT_EQ(dos.BlockRead(file, block.data(), 64512), DosOk);
  // 1000 bytes are left. A block that cannot be filled is an error, not a short read.
  EXPECT_EQ(dos.BlockRead(file, block.data(), 1001), DosReadPastEnd);  // fewer left than asked
  EXPECT_EQ(dos.Close(file), DosOk);

  ASSERT_EQ(dos.OpenFile("EMPTY.BIN", file), DosOk);
  ASSERT_EQ(dos.FileSize(file, size), DosOk);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(dos.BlockRead(file, block.data(), 0), DosOk);
  EXPECT_EQ(dos.Close(file), DosOk);
}

TEST_F(DosDeviceTest, HandlesStartAtFiveAndAreReused) {
  Dir.Write("a.txt", "a");
  Dir.MakeDir("dir.ext");
  pc::DosDevice dos(Config());
  FileHandle a = 0, b = 0, c = 0;
  ASSERT_EQ(dos.OpenFile("A.TXT", a), DosOk);
  ASSERT_EQ(dos.OpenText("A.TXT", b), DosOk);
  // DOS programs start with handles 0 to 4 open as the standard devices, so the first file gets 5.
  // Byte files and text files share one numbering.
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 6);
  EXPECT_EQ(dos.Close(a), DosOk);
  ASSERT_EQ(dos.OpenFile("A.TXT", c), DosOk);
  // The lowest free handle is given out again, even though 6 is still in use.
  EXPECT_EQ(c, 5);
  EXPECT_EQ(dos.Close(b), DosOk);
  EXPECT_EQ(dos.Close(b), DosInvalidHandle);
  uint32_t size = 0;
  EXPECT_EQ(dos.FileSize(77, size), DosInvalidHandle);
  bool eof = false;
  EXPECT_EQ(dos.TextEof(77, eof), DosInvalidHandle);

  struct Case {
    const char* Name;
    uint8_t Error;
  };
  // A missing file in a good directory gives DosFileNotFound, a bad way to it DosPathNotFound, and
  // a directory DosAccessDenied. A wildcard or a name of nine characters counts as a file that is
  // not there.
  const Case cases[] = {
      {"MISSING.ANS", DosFileNotFound},
      {"D:\\MISSING\\A.TXT", DosPathNotFound},
      {"Q:\\A.TXT", DosPathNotFound},
      {"DIR.EXT", DosAccessDenied},
      {"..", DosPathNotFound},
      {"A*.TXT", DosFileNotFound},
      {"ABCDEFGHI.TXT", DosFileNotFound},
  };
  for (const Case& k : cases) {
    FileHandle file = 0;
    EXPECT_EQ(dos.OpenFile(k.Name, file), k.Error) << k.Name;
    // A failed open must leave the caller's handle at 0, since ReadAll relies on that to detect
    // the failure.
    EXPECT_EQ(file, 0);
  }
  // The handle still open is c: a and b were closed, and the failed opens added none.
  EXPECT_EQ(dos.OpenFiles(), 1u);
  // Describe gives the full upper-cased path without needing the file to exist, which is what an
  // error message about a missing file requires.
  EXPECT_EQ(dos.Describe("missing.ans"), "D:\\MISSING.ANS");
  EXPECT_EQ(dos.NameOf(c), "D:\\A.TXT");
  dos.Reset();
  EXPECT_EQ(dos.OpenFiles(), 0u);
}

TEST_F(DosDeviceTest, FoundEntriesCarryThePackedLocalTime) {
  const fs::path file = Dir.Write("dated.ans", "x");
  std::tm tm{};
  tm.tm_year = 2001 - 1900;
  tm.tm_mon = 1;
  tm.tm_mday = 3;
  tm.tm_hour = 4;
  tm.tm_min = 5;
  tm.tm_sec = 6;
  // Lets mktime work out whether summer time applies, so that the local hour stays 4.
  tm.tm_isdst = -1;
  const time_t when = mktime(&tm);
  const timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  pc::DosDevice dos(Config());
  SearchRec rec;
  ASSERT_EQ(dos.FindFirst("DATED.ANS", 0, rec), DosOk);
  // The date has the years since 1980 from bit 9, the month from bit 5 and the day below: 21, 2
  // and 3. tm_mon counts from 0, so its 1 is month 2 here.
  const uint32_t date = (2001 - 1980) << 9 | 2 << 5 | 3;
  // Seconds are stored in units of two, so 6 seconds become 3.
  const uint32_t clock = 4 << 11 | 5 << 5 | 3;
  // The date fills the upper 16 bits, so packed times compare in order of age.
  EXPECT_EQ(rec.Time, date << 16 | clock);
}

TEST_F(DosDeviceTest, TheDotDotEntryTellsOfItsDosParentNotOfTheHostsParent) {
  // Through a link back to the drive's root, the host's ".." is the
  // directory above the drive: nothing of it may show.
  const fs::path root = Dir.MakeDir("drive");
  fs::create_directory_symlink(root, root / "self");
  // Sets a path's time to noon on the first of January of a year. A link would be stamped itself
  // and not its target.
  const auto stamp = [](const fs::path& path, int year) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mday = 1;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    const time_t when = mktime(&tm);
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  };
  // The stamps come after the directories and the link are made, because creating an entry changes
  // the time of the directory that holds it.
  stamp(Dir.Path(), 2001);
  stamp(root, 2010);
  pc::MachineConfig config = Config(root.string());
  // D: is the single mount, so the directory above it belongs to no drive.
  config.Mounts = {{'D', root.string()}};
  pc::DosDevice dos(config);
  ASSERT_EQ(dos.ChangeDirectory("SELF"), DosOk);
  SearchRec rec;
  ASSERT_EQ(dos.FindFirst("..", AttrDirectory, rec), DosOk);
  EXPECT_EQ(rec.Name, "..");
  // Bits 25 and up hold the years since 1980. The drive's root gives 30; the host's parent
  // directory would give 21.
  EXPECT_EQ(rec.Time >> 25, 2010u - 1980u);
}

// Root reads every directory: as root the checks run in a child process that
// has become an unprivileged user. They give "" or what went wrong.
std::string AsUnprivilegedUser(const std::function<std::string()>& checks) {
  // An ordinary user needs no child, and the checks run in this process.
  if (::geteuid() != 0) return checks();
  // The pipe carries the text back, because a test failure recorded in the child would never reach
  // the parent's results. For the same reason the checks return a string.
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child < 0) return "no child";
  if (child == 0) {
    ::close(out[0]);
    constexpr uid_t Nobody = 65534;
    std::string result;
    // The groups have to go before the user: after setuid the process no longer has the right to
    // change them.
    if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
      result = std::string("cannot leave root: ") + std::strerror(errno);
    else
      result = checks();
    // An empty result writes 0 bytes and counts as success. The child leaves by _exit so that it
    // runs no exit handlers and no destructors, which could remove the parent's temporary
    // directories.
    if (::write(out[1], result.data(), result.size()) != ssize_t(result.size())) ::_exit(1);
    ::_exit(0);
  }
  ::close(out[1]);
  std::string result;
  char buffer[512];
  // The loop ends when no write end is open any more, which is why the parent closed its own
  // first. Reading before waitpid also keeps a child with much to say from blocking on a full
  // pipe.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) result.append(buffer, std::size_t(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child that crashed may have written nothing, and an empty string would look like success.
  // The added text prevents that.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) result += " (the child did not end well)";
  return result;
}

TEST_F(DosDeviceTest, ADirectoryThatCanBePassedButNotReadStillLeadsOn) {
  const fs::path locked = Dir.MakeDir("locked");
  Dir.MakeDir("locked/inner");
  ASSERT_EQ(::chmod(Dir.Path().c_str(), 0755), 0);  // the way there is open to all
  ASSERT_EQ(::chmod(locked.c_str(), 0111), 0);       // search only, no read
  const std::string failed = AsUnprivilegedUser([&]() -> std::string {
    // Makes sure the permission really takes effect for this user; with a readable directory the
    // checks below would prove nothing.
    if (DIR* d = ::opendir(locked.c_str()); d != nullptr) {
      ::closedir(d);
      return "the locked directory can be read";
    }
    // Starting below the locked directory has to work although its entries cannot be listed to
    // find INNER.
    pc::DosDevice dos(Config((locked / "inner").string()));
    if (Cwd(dos) != "D:\\LOCKED\\INNER") return "started in " + Cwd(dos);
    // No listing to show in it.
    if (const uint8_t e = dos.ChangeDirectory(".."); e != DosAccessDenied) return ".. gave " + std::to_string(e);
    // Goes back to the root first, so that the next change has to pass through LOCKED from above.
    if (dos.ChangeDirectory("D:\\") != DosOk) return "the root cannot be entered";
    if (dos.ChangeDirectory("D:\\LOCKED\\INNER") != DosOk) return "the way through is refused";
    if (Cwd(dos) != "D:\\LOCKED\\INNER") return "ended in " + Cwd(dos);
    return "";
  });
  ::chmod(locked.c_str(), 0755);
  // The mode was put back before this check, so that the temporary tree can be removed whatever
  // the result.
  EXPECT_EQ(failed, "");
}

}  // namespace
