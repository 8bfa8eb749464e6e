// Drives, paths, current directories, find first/next and the environment.
//
// A drive keeps its current directory as host names below its root, so that
// the DOS path shown (aliases included) is worked out afresh from the host
// each time. Every host directory reached is checked to lie inside its
// drive's root: symlinks that lead out of it are not shown and not followed.
#include "platform/DosDevice.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "platform/DosNames.h"

namespace pc {

namespace {

// Gives a DOS program lettered drives that stand for host directories. Parse splits a DOS path,
// Walk turns its parts into host names by matching them against the DOS names List works out for
// each directory, and Locate joins the two; file lookup, searches and directory changes are built
// on it. DosPathOf goes the other way, from host names to a DOS path. Reset puts back the state a
// program can change, such as current directories, open files and searches. Most failures come
// back as DOS error codes, with DosOk as zero, while the constructor throws for a bad drive letter
// or start directory.
constexpr std::size_t MaxPathLength = 255;
constexpr std::size_t MaxSearches = 64;

// ASCII only, whatever the locale: bytes of 80h and above pass unchanged.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// 'c' gives 2 and 'Z' gives 25. Anything but a letter gives -1, which callers must test for before
// they index drives_.
int DriveIndex(char letter) {
  const char u = Upper(letter);
  return (u >= 'A' && u <= 'Z') ? u - 'A' : -1;
}

// The real path, symlinks resolved; empty when it cannot be had.
std::string Canonical(const std::string& path) {
  // With a null buffer realpath allocates the result by malloc, hence free as the deleter. After a
  // failure errno still holds the reason, which List reads.
  std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

// Both paths must be canonical, as this only compares text. A common beginning is not enough:
// /srv/dos2 begins with /srv/dos but lies outside it, so the next character has to be a slash. The
// root "/" already ends in one and is handled apart.
bool Inside(const std::string& root, const std::string& path) {
  if (path.empty() || path.front() != '/') return false;
  if (root == "/") return true;
  return path == root ||
         (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
}

// Empty parts are dropped, so "/a/b" and "a/b" both give a, b. Callers can therefore cut a drive's
// root off a real path without caring whether a slash is left in front; the root itself gives an
// empty list.
std::vector<std::string> SplitHost(std::string_view relative) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i < relative.size()) {
    const std::size_t j = std::min(relative.find('/', i), relative.size());
    if (j > i) parts.emplace_back(relative.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

// Unlike SplitHost this keeps empty pieces: "a;;b" gives three and an empty text gives one, so
// callers skip them. The pieces are views into the text, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t i = 0;
  while (i <= text.size()) {
    const std::size_t j = std::min(text.find(separator, i), text.size());
    pieces.push_back(text.substr(i, j - i));
    i = j + 1;
  }
  return pieces;
}

// The part after the last separator (or after "X:"), and what precedes it.
std::pair<std::string_view, std::string_view> SplitLast(std::string_view path) {
  // The separator stays with the first half: "C:\A\B.TXT" gives "C:\A\" and "B.TXT", and "\B.TXT"
  // keeps its "\" and so stays absolute. "C:B.TXT" gives "C:", which Parse reads as the drive's
  // current directory.
  std::size_t cut = 0;
  if (path.size() >= 2 && path[1] == ':') cut = 2;
  for (std::size_t i = path.size(); i > cut; --i) {
    if (IsSeparator(path[i - 1])) {
      cut = i;
      break;
    }
  }
  return {path.substr(0, cut), path.substr(cut)};
}

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

// The date fills the high word and the time the low one, in local time, with seconds halved to fit
// five bits. 2 March 2000, 13:45:30 gives 20 << 9 | 3 << 5 | 2 = 2862h and 13 << 11 | 45 << 5 | 15
// = 6DAFh, together 28626DAFh; 13:45:31 gives the same.
uint32_t PackedTime(time_t t) {
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return 0;
  const int year = tm.tm_year + 1900;
  if (year < 1980) return (1u << 5 | 1u) << 16;  // 1 Jan 1980, the earliest DOS date
  if (year > 2107) return 0xFF9FBF7Du;            // 31 Dec 2107 23:59:58, the last
  const uint32_t date = uint32_t(year - 1980) << 9 | uint32_t(tm.tm_mon + 1) << 5 | uint32_t(tm.tm_mday);
  const uint32_t clock = uint32_t(tm.tm_hour) << 11 | uint32_t(tm.tm_min) << 5 | uint32_t(tm.tm_sec / 2);
  return date << 16 | clock;
}

}  // namespace

std::string DosErrorText(uint8_t code) {
  switch (code) {
    case 2: return "file not found";
    case 3: return "path not found";
    case 4: return "too many open files";
    case 5: return "access denied";
    case 6: return "invalid handle";
    case 15: return "invalid drive";
    case 18: return "no more files";
    case 21: return "drive not ready";
    case 30: return "read fault";
    case 100: return "read past the end of the file";
    default: return "DOS error " + std::to_string(code);
  }
}

DosDevice::DosDevice(const MachineConfig& config) {
  // C: on the host's root goes in first. A later entry for a letter overwrites the earlier one, so
  // a mount of C in the configuration replaces this default.
  std::vector<std::pair<char, std::string>> mounts = {{'C', "/"}};
  mounts.insert(mounts.end(), config.Mounts.begin(), config.Mounts.end());
  for (const auto& [letter, dir] : mounts) {
    const int d = DriveIndex(letter);
    if (d < 0) throw std::invalid_argument(std::string("invalid drive letter '") + letter + "'");
    std::string root = Canonical(dir);
    // A directory that is not there yet makes a drive that is not ready.
    if (root.empty()) root = std::filesystem::absolute(dir).lexically_normal().string();
    // Inside and HostDir count on a root without a trailing slash, "/" excepted. With "/srv/dos/"
    // kept, Inside would look for the slash one character too far on.
    if (root.size() > 1 && root.back() == '/') root.pop_back();
    drives_[std::size_t(d)] = Drive{true, root, {}};
  }

  std::string start = config.StartDirectory;
  if (start.empty()) start = std::filesystem::current_path().string();
  const std::string real = Canonical(start);
  struct stat st {};
  if (real.empty() || stat(real.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw std::invalid_argument("start directory " + start + " does not exist");
  const int best = DriveHolding(real);
  if (best < 0) throw std::invalid_argument("start directory " + start + " lies in no drive");
  startDrive_ = best;
  // DriveHolding has shown that real lies in this root, so the cut falls on a part's boundary:
  // root /srv/dos and real /srv/dos/games/x leave games, x.
  startDir_ = SplitHost(std::string_view(real).substr(drives_[std::size_t(best)].Root.size()));
  std::string dos;
  // Lying in a drive is not enough: each level also needs a DOS name, or the program would start
  // in a directory it cannot name.
  if (!DosPathOf(best, startDir_, dos))
    throw std::invalid_argument("start directory " + start + " cannot be reached from its drive's root");
  if (dos.size() > MaxPathLength)
    throw std::invalid_argument("start directory " + start + " is deeper than DOS allows (255 characters)");

  // HostPathSet makes an empty HostPath count as given. RenderToPng uses that to keep the host's
  // PATH out of its machine.
  if (config.HostPathSet || !config.HostPath.empty()) {
    hostPath_ = config.HostPath;
  } else if (const char* path = std::getenv("PATH")) {
    hostPath_ = path;
  }
  // The first call only asks for the number of groups. They are kept for Describe, which needs
  // them to tell whether a file is read-only; if the second call fails, got is negative and none
  // are added.
  const int count = getgroups(0, nullptr);
  if (count > 0) {
    std::vector<gid_t> groups(std::size_t(count), 0);
    const int got = getgroups(count, groups.data());
    for (int i = 0; i < got; ++i) groups_.push_back(unsigned(groups[std::size_t(i)]));
  }
  memoryFiles_ = config.MemoryFiles;
  // Comes last because it reads startDrive_, startDir_ and memoryFiles_, all set above.
  Reset();
}

DosDevice::~DosDevice() {
  for (auto& [handle, file] : files_) close(file.Fd);
}

// The descriptors are closed before the table that holds them is emptied. Drives stay mounted,
// each at its root except the start drive, and every memory file can be found again. nextSearch_
// runs on, so a search handle from before the reset finds nothing.
void DosDevice::Reset() {
  for (auto& [handle, file] : files_) close(file.Fd);
  files_.clear();
  searches_.clear();
  for (Drive& drive : drives_) drive.Current.clear();
  current_ = startDrive_;
  drives_[std::size_t(startDrive_)].Current = startDir_;
  memoryOpened_.assign(memoryFiles_.size(), false);
}

// Asks the host each time, so a drive becomes ready or stops being so as its directory appears or
// vanishes. The index must be 0 to 25.
bool DosDevice::Ready(int drive) const {
  const Drive& d = drives_[std::size_t(drive)];
  struct stat st {};
  return d.Mounted && stat(d.Root.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The deepest root wins: with C: on / and D: on /srv/dos, /srv/dos/a belongs to D:. Of two equal
// roots the lower letter is kept, because the comparison is strict. -1 means no ready drive holds
// the path.
int DosDevice::DriveHolding(const std::string& real) const {
  int best = -1;
  for (int d = 0; d < 26; ++d) {
    const Drive& drive = drives_[std::size_t(d)];
    if (drive.Mounted && Ready(d) && Inside(drive.Root, real) &&
        (best < 0 || drive.Root.size() > drives_[std::size_t(best)].Root.size()))
      best = d;
  }
  return best;
}

// Adds no second slash after the root "/". The exact spelling matters, as InMemory compares the
// result with a memory file's directory as text.
std::string DosDevice::HostDir(int drive, const std::vector<std::string>& at) const {
  std::string path = drives_[std::size_t(drive)].Root;
  for (const std::string& part : at) {
    if (path.back() != '/') path += '/';
    path += part;
  }
  return path;
}

// Only splits the text; "." and ".." and names that do not exist are left to Walk. "D:A\B" gives
// drive D:, not absolute, with parts A and B, and an empty text means the current directory of the
// current drive.
uint8_t DosDevice::Parse(std::string_view text, Path& path) const {
  path = Path{};
  path.Drive = current_;
  if (text.size() >= 2 && text[1] == ':') {
    path.Drive = DriveIndex(text[0]);
    if (path.Drive < 0 || !drives_[std::size_t(path.Drive)].Mounted) return DosPathNotFound;
    text.remove_prefix(2);
  }
  if (!Ready(path.Drive)) return DosNotReady;
  if (!text.empty() && IsSeparator(text.front())) {
    path.Absolute = true;
    text.remove_prefix(1);
  }
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t j = i;
    while (j < text.size() && !IsSeparator(text[j])) ++j;
    if (j == i) return DosPathNotFound;  // "\\" inside a path
    path.Parts.emplace_back(text.substr(i, j - i));
    i = j + 1;  // one trailing separator is accepted
  }
  return DosOk;
}

// The path is resolved and held against the root again on each call, since any part of it may be a
// link. Entries come in the host's order, unsorted.
uint8_t DosDevice::List(int drive, const std::vector<std::string>& dir, std::vector<Entry>& entries) const {
  entries.clear();
  const std::string& root = drives_[std::size_t(drive)].Root;
  const std::string real = Canonical(HostDir(drive, dir));
  // Denied access is told apart because Walk and DosPathOf can still get through a directory that
  // cannot be read.
  if (real.empty()) return errno == EACCES ? DosAccessDenied : DosPathNotFound;
  if (!Inside(root, real)) return DosPathNotFound;
  std::unique_ptr<DIR, DirCloser> handle(opendir(real.c_str()));
  if (!handle) return errno == EACCES ? DosAccessDenied : DosPathNotFound;

  std::vector<std::string> names;
  std::vector<bool> directories;
  while (const dirent* e = readdir(handle.get())) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    // The type in the entry saves an lstat for each plain file and directory. Links need a closer
    // look, and so do entries of file systems that report no type.
    bool directory = e->d_type == DT_DIR;
    if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
      const std::string path = (real == "/" ? real : real + "/") + name;
      struct stat st {};
      if (lstat(path.c_str(), &st) != 0) continue;
      if (S_ISLNK(st.st_mode)) {
        // Only links that stay inside the drive exist for DOS.
        const std::string target = Canonical(path);
        // This stat replaces the link's own data with its target's, so the tests below judge what
        // the link leads to and a link to a directory is listed as one.
        if (target.empty() || !Inside(root, target) || stat(target.c_str(), &st) != 0) continue;
      }
      if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
      directory = S_ISDIR(st.st_mode);
    } else if (e->d_type != DT_DIR && e->d_type != DT_REG) {
      continue;  // devices, pipes and sockets are no files to DOS (a pipe would block a read)
    }
    names.push_back(name);
    directories.push_back(directory);
  }
  // dos runs parallel to names. An empty string marks a name DOS cannot be given, and that entry
  // is left out.
  const std::vector<std::string> dos = DosNamesOf(names);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!dos[i].empty()) entries.push_back(Entry{names[i], dos[i], directories[i]});
  }
  return DosOk;
}

// Extends at by one host name for each part. After an error at holds the parts passed so far, so
// callers must not use it. ".." takes off the last name rather than asking the host: from a, link
// it returns to a, even when the link leads elsewhere.
uint8_t DosDevice::Walk(int drive, std::vector<std::string>& at, const std::vector<std::string>& parts) const {
  std::vector<Entry> entries;
  for (const std::string& part : parts) {
    if (part == ".") continue;
    if (part == "..") {
      if (at.empty()) return DosPathNotFound;  // nothing above a drive's root
      at.pop_back();
      continue;
    }
    const std::string want = NormalDosName(part);
    if (want.empty()) return DosPathNotFound;
    const uint8_t error = List(drive, at, entries);
    if (error == DosAccessDenied) {
      // A directory that may be passed but not read (mode 111): only names
      // that need no alias can be found in it, as they are or in lower case.
      std::string lower = want;
      for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
      if (IsDirectoryIn(drive, at, want)) {
        at.push_back(want);
      } else if (IsDirectoryIn(drive, at, lower)) {
        at.push_back(lower);
      } else {
        return DosPathNotFound;
      }
      continue;
    }
    if (error != DosOk) return error;
    const auto hit = std::find_if(entries.begin(), entries.end(),
                                  [&](const Entry& e) { return e.Directory && e.Dos == want; });
    if (hit == entries.end()) return DosPathNotFound;
    at.push_back(hit->Host);
  }
  return DosOk;
}

// Resolves a single name instead of listing, which needs no read permission on the directory. The
// root is checked as in List, so a link that leads out is no directory here either.
bool DosDevice::IsDirectoryIn(int drive, const std::vector<std::string>& dir, const std::string& host) const {
  std::vector<std::string> path = dir;
  path.push_back(host);
  const std::string real = Canonical(HostDir(drive, path));
  struct stat st {};
  return !real.empty() && Inside(drives_[std::size_t(drive)].Root, real) && stat(real.c_str(), &st) == 0 &&
         S_ISDIR(st.st_mode);
}

// Each host name is looked up in the listing of its parent, which prefix holds, so a long path
// lists one directory per level. An empty at gives the root, "C:\" for drive 2. When it returns
// false, dos holds only the beginning of a path.
bool DosDevice::DosPathOf(int drive, const std::vector<std::string>& at, std::string& dos) const {
  dos = std::string(1, char('A' + drive)) + ":\\";
  std::vector<std::string> prefix;
  std::vector<Entry> entries;
  for (const std::string& host : at) {
    std::string name;
    const uint8_t error = List(drive, prefix, entries);
    if (error == DosAccessDenied) {
      name = PlainDosName(host);  // an unreadable directory: no alias can be worked out in it
      if (name.empty() || !IsDirectoryIn(drive, prefix, host)) return false;
    } else {
      if (error != DosOk) return false;
      const auto hit = std::find_if(entries.begin(), entries.end(),
                                    [&](const Entry& e) { return e.Directory && e.Host == host; });
      if (hit == entries.end()) return false;
      name = hit->Dos;
    }
    if (!prefix.empty()) dos += '\\';
    dos += name;
    prefix.push_back(host);
  }
  return true;
}

std::vector<std::string> DosDevice::EffectiveCurrent(int drive) const {
  // A current directory removed behind DOS's back gives way to the nearest
  // ancestor still there, so that the drive stays usable.
  std::vector<std::string> at = drives_[std::size_t(drive)].Current;
  // If b is removed from a, b, c, the loop drops c, then b, and stops at a. The root's empty list
  // ends it in any case. The drive's stored directory is not changed here.
  std::string dos;
  while (!at.empty() && !(DosPathOf(drive, at, dos) && dos.size() <= MaxPathLength)) at.pop_back();
  return at;
}

std::string DosDevice::CurrentDirectory() const {
  std::string dos;
  if (!Ready(current_) || !DosPathOf(current_, EffectiveCurrent(current_), dos)) return {};
  return dos;
}

uint8_t DosDevice::GetCurrentDirectory(uint8_t drive, std::string& path) {
  // Drives count from 1 in this call, with 0 for the current one: 3 is C:, index 2.
  const int d = drive == 0 ? current_ : drive - 1;
  if (d < 0 || d >= 26 || !drives_[std::size_t(d)].Mounted) return DosInvalidDrive;
  if (!Ready(d)) return DosNotReady;
  // Stored, so that the drive stays at the ancestor even if the lost directory is made again
  // later.
  drives_[std::size_t(d)].Current = EffectiveCurrent(d);
  if (!DosPathOf(d, drives_[std::size_t(d)].Current, path)) return DosNotReady;
  return DosOk;
}

// A bare "D:" selects the drive and leaves its directory alone, while a path with a drive letter
// changes that drive's directory and selects the drive too. Nothing is stored until the checks
// have passed, so an error leaves the old state.
uint8_t DosDevice::ChangeDirectory(std::string_view text) {
  if (text.size() == 2 && text[1] == ':') {
    // Selecting a drive succeeds exactly when that drive is then current.
    const int d = DriveIndex(text[0]);
    if (d < 0 || !Ready(d)) return DosInvalidDrive;
    current_ = d;
    return DosOk;
  }
  // Parse would read an empty text as the current directory, and the change would seem to succeed.
  if (text.empty()) return DosPathNotFound;
  Path path;
  std::vector<std::string> at;
  if (const uint8_t error = Locate(text, path, at)) return error;
  // A directory DOS could not list would strand the user in it.
  std::vector<Entry> entries;
  if (const uint8_t error = List(path.Drive, at, entries)) return error;
  std::string dos;
  if (!DosPathOf(path.Drive, at, dos) || dos.size() > MaxPathLength) return DosPathNotFound;
  drives_[std::size_t(path.Drive)].Current = at;
  current_ = path.Drive;
  return DosOk;
}

// Follows links, so size and time are the target's. An entry that vanished since it was listed is
// still returned, with both 0; directories keep size 0 and are never marked read-only.
DosDevice::Found DosDevice::Describe(const std::string& hostPath, const std::string& name, uint8_t attr) const {
  Found found{name, attr, 0, 0};
  struct stat st {};
  if (stat(hostPath.c_str(), &st) != 0) return found;
  found.Time = PackedTime(st.st_mtime);
  if (attr & AttrDirectory) return found;
  // The size field has 32 bits: a file of 5 GiB shows as 4294967295 bytes instead of wrapping
  // round to 1 GiB.
  found.Size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : uint32_t(st.st_size);
  // Read-only is the write bit of the class the user falls in; root's
  // power to write anyway does not make a file writable in DOS's eyes.
  mode_t write = S_IWOTH;
  // The first class that fits decides alone, as on the host: the owner of a file with mode 0466
  // gets read-only, although group and others may write.
  if (st.st_uid == geteuid()) {
    write = S_IWUSR;
  } else if (st.st_gid == getegid() ||
             std::find(groups_.begin(), groups_.end(), unsigned(st.st_gid)) != groups_.end()) {
    write = S_IWGRP;
  }
  if (!(st.st_mode & write)) found.Attr |= AttrReadOnly;
  return found;
}

// Needs a live handle. A stored search has at least one result left, since FindFirst stores none
// that is empty and the last result takes the search with it here. The fields are copied before
// the erase because found refers into the search.
void DosDevice::FillRec(SearchRec& rec) {
  const auto it = searches_.find(rec.Handle);
  Search& search = it->second;
  const Found& found = search.Results[search.Next++];
  rec.Name = found.Name;
  rec.Attr = found.Attr;
  rec.Time = found.Time;
  rec.Size = found.Size;
  if (search.Next == search.Results.size()) {
    searches_.erase(it);
    rec.Handle = 0;
  }
}

// All matches are gathered and described now, and FindNext only hands them out, so files made or
// deleted meanwhile do not upset a running search.
uint8_t DosDevice::FindFirst(std::string_view mask, uint8_t attributes, SearchRec& rec) {
  searches_.erase(rec.Handle);  // a new search in the same record ends the old one
  rec.Handle = 0;
  const auto [dirText, pattern] = SplitLast(mask);
  Path path;
  std::vector<std::string> at;
  if (const uint8_t error = Locate(dirText, path, at)) return error;
  std::vector<Entry> entries;
  if (const uint8_t error = List(path.Drive, at, entries)) return error;
  Fcb fcb;
  if (!ToFcb(pattern, true, fcb)) return DosPathNotFound;
  // A search for the volume label alone finds none: drives have no label.
  if (attributes == AttrVolumeLabel) return DosNoMoreFiles;

  const std::string dir = HostDir(path.Drive, at);
  Search search;
  // Hidden, system and directory entries only when asked for; the rest always.
  const auto wanted = [&](uint8_t attr) {
    // Any of the three bits the caller did not ask for rules an entry out: a hidden directory
    // needs both AttrHidden and AttrDirectory. AttrArchive is not in the mask and so never hides a
    // file.
    return (attr & (AttrHidden | AttrSystem | AttrDirectory) & ~attributes) == 0;
  };
  // A drive's root has no "." and "..", as nothing lies above it.
  if (!at.empty() && wanted(AttrDirectory)) {
    if (DosMaskMatches(pattern, ".")) search.Results.push_back(Describe(dir, ".", AttrDirectory));
    if (DosMaskMatches(pattern, "..")) {
      // The DOS parent, not the host's: through a link the host's ".." may
      // lie outside the drive.
      const std::vector<std::string> parent(at.begin(), at.end() - 1);
      search.Results.push_back(Describe(HostDir(path.Drive, parent), "..", AttrDirectory));
    }
  }
  // Sorting starts behind the dot entries, which keep their place at the front.
  const std::size_t dots = search.Results.size();
  for (const Entry& e : entries) {
    const uint8_t attr = uint8_t((e.Directory ? AttrDirectory : AttrArchive) | (e.Host.front() == '.' ? AttrHidden : 0));
    if (!wanted(attr) || !DosMaskMatches(pattern, e.Dos)) continue;
    search.Results.push_back(Describe(dir + "/" + e.Host, e.Dos, attr));
  }
  std::sort(search.Results.begin() + std::ptrdiff_t(dots), search.Results.end(),
            [](const Found& a, const Found& b) { return a.Name < b.Name; });
  if (search.Results.empty()) return DosNoMoreFiles;

  // Searches left unfinished are dropped, oldest first, past a fixed number.
  if (searches_.size() >= MaxSearches) searches_.erase(searches_.begin());
  rec.Handle = nextSearch_++;
  // 0 is skipped when the counter wraps, since a record holds 0 once its search is over.
  if (nextSearch_ == 0) nextSearch_ = 1;
  searches_.emplace(rec.Handle, std::move(search));
  FillRec(rec);
  return DosOk;
}

// A finished search, one dropped for newer ones and one from before a Reset all look the same
// here: no more files.
uint8_t DosDevice::FindNext(SearchRec& rec) {
  if (searches_.find(rec.Handle) == searches_.end()) {
    rec.Handle = 0;
    return DosNoMoreFiles;
  }
  FillRec(rec);
  return DosOk;
}

// A relative path starts from the named drive's own current directory, not the current drive's.
// Every part must be a directory, so callers that want a file cut its name off first.
uint8_t DosDevice::Locate(std::string_view text, Path& path, std::vector<std::string>& at) const {
  if (const uint8_t error = Parse(text, path)) return error;
  at.clear();
  if (!path.Absolute) at = EffectiveCurrent(path.Drive);
  return Walk(path.Drive, at, path.Parts);
}

std::string DosDevice::HostPathOf(const std::string& dosPath) const {
  Path path;
  if (Parse(dosPath, path) != DosOk) return {};
  std::vector<std::string> at;
  if (!path.Absolute) at = EffectiveCurrent(path.Drive);
  // "C:\" or "C:" has no last part to take off below; it names the directory itself.
  if (path.Parts.empty()) return HostDir(path.Drive, at);
  const std::string last = path.Parts.back();
  path.Parts.pop_back();
  if (Walk(path.Drive, at, path.Parts) != DosOk) return {};
  // The dots are in no listing, so Walk resolves them.
  if (last == "." || last == "..") {
    if (Walk(path.Drive, at, {last}) != DosOk) return {};
    return HostDir(path.Drive, at);
  }
  std::vector<Entry> entries;
  const std::string want = NormalDosName(last);
  if (want.empty() || List(path.Drive, at, entries) != DosOk) return {};
  for (const Entry& e : entries) {
    if (e.Dos == want) {
      at.push_back(e.Host);
      return HostDir(path.Drive, at);
    }
  }
  return {};
}

// The reverse of HostPathOf: with D: on /srv/dos, /srv/dos/a.txt gives "D:\A.TXT". Empty when no
// drive holds the path or a part of it has no DOS name.
std::string DosDevice::DosPathOfHost(const std::string& hostPath) const {
  // The directory as it really is; the last part as named, since a link is
  // an entry of its own directory.
  const std::filesystem::path path = std::filesystem::path(hostPath).lexically_normal();
  std::string name = path.filename().string();
  std::string real = Canonical(name.empty() ? path.string() : path.parent_path().string());
  // A path that ends in dots names no entry of a listing, so the whole of it is resolved as a
  // directory.
  if (name == "." || name == "..") {
    real = Canonical(path.string());
    name.clear();
  }
  const int drive = real.empty() ? -1 : DriveHolding(real);
  if (drive < 0) return {};
  const std::vector<std::string> at = SplitHost(std::string_view(real).substr(drives_[std::size_t(drive)].Root.size()));
  std::string dos;
  if (!DosPathOf(drive, at, dos)) return {};
  if (name.empty()) return dos;
  std::vector<Entry> entries;
  if (List(drive, at, entries) != DosOk) return {};
  for (const Entry& e : entries) {
    if (e.Host != name) continue;
    if (dos.back() != '\\') dos += '\\';
    return dos + e.Dos;
  }
  return {};
}

// PATH is the only variable there is, and it is translated afresh on each call. With C: on /,
// "/opt/a:rel:/opt/b" gives "C:\OPT\A;C:\OPT\B"; entries that do not exist or that no drive
// reaches are left out.
std::string DosDevice::GetEnv(std::string_view name) const {
  std::string upper;
  for (char c : name) upper += Upper(c);
  if (upper != "PATH") return {};
  std::string result;
  for (const std::string_view entry : Split(hostPath_, ':')) {
    // Empty and relative entries mean the host's current directory, which
    // DOS has no name for.
    if (entry.empty() || entry.front() != '/') continue;
    const std::string real = Canonical(std::string(entry));
    if (real.empty()) continue;
    const int best = DriveHolding(real);
    std::string dos;
    if (best < 0 ||
        !DosPathOf(best, SplitHost(std::string_view(real).substr(drives_[std::size_t(best)].Root.size())), dos))
      continue;
    if (!result.empty()) result += ';';
    result += dos;
  }
  return result;
}

// The name is tried as given before any directory is. The answer is the DOS name that was found,
// not a host path, and is empty when there is none.
std::string DosDevice::FileSearch(std::string_view name, std::string_view directories) const {
  std::string host;
  int drive = 0;
  if (InMemory(name) >= 0 || ResolveFile(name, host, drive) == DosOk) return std::string(name);
  for (const std::string_view dir : Split(directories, ';')) {
    if (dir.empty()) continue;
    std::string candidate(dir);
    // "C:" gets no backslash, so that it goes on meaning the drive's current directory rather than
    // its root.
    if (candidate.back() != ':' && candidate.back() != '\\') candidate += '\\';
    candidate += name;
    if (InMemory(candidate) >= 0 || ResolveFile(candidate, host, drive) == DosOk) return candidate;
  }
  return {};
}

// Gives an index into memoryFiles_, or -1. The stored name must already be in NormalDosName's form
// and the directory spelled as HostDir spells it, as both are compared as text. An entry whose
// memoryOpened_ flag is set is passed over until Reset.
int DosDevice::InMemory(std::string_view name) const {
  if (memoryFiles_.empty()) return -1;
  const auto [dirText, last] = SplitLast(name);
  Path path;
  std::vector<std::string> at;
  if (Locate(dirText, path, at) != DosOk) return -1;
  const std::string want = NormalDosName(last);
  const std::string dir = HostDir(path.Drive, at);
  for (std::size_t i = 0; i < memoryFiles_.size(); ++i) {
    if (!memoryOpened_[i] && memoryFiles_[i].Name == want && memoryFiles_[i].Directory == dir) return int(i);
  }
  return -1;
}

// hostPath is set only with DosOk, drive as soon as the directory is found. A directory of the
// wanted name is access denied, not file not found, and "." and ".." are treated likewise.
uint8_t DosDevice::ResolveFile(std::string_view name, std::string& hostPath, int& drive) const {
  const auto [dirText, last] = SplitLast(name);
  Path path;
  std::vector<std::string> at;
  if (const uint8_t error = Locate(dirText, path, at)) return error;
  drive = path.Drive;
  if (last == "." || last == "..") {
    return Walk(path.Drive, at, {std::string(last)}) == DosOk ? DosAccessDenied : DosPathNotFound;
  }
  std::vector<Entry> entries;
  if (const uint8_t error = List(path.Drive, at, entries)) return error;
  const std::string want = NormalDosName(last);
  if (want.empty()) return DosFileNotFound;
  for (const Entry& e : entries) {
    if (e.Dos != want) continue;
    if (e.Directory) return DosAccessDenied;
    at.push_back(e.Host);
    hostPath = HostDir(path.Drive, at);
    return DosOk;
  }
  return DosFileNotFound;
}

// Builds a full upper-case name whether or not the file exists, with the parts as typed, ".."
// included: "D:A.TXT" with D: in \B gives "D:\B\A.TXT". If the drive is unknown or not ready, the
// text comes back as given, in upper case.
std::string DosDevice::Describe(std::string_view name) const {
  const auto [dirText, last] = SplitLast(name);
  Path path;
  std::string dos;
  if (Parse(dirText, path) != DosOk) {
    dos = name;
    for (char& c : dos) c = Upper(c);
    return dos;
  }
  // The call fills dos for a relative name. For an absolute one, or when the current directory has
  // no DOS path, the name starts at the drive's root.
  if (path.Absolute || !DosPathOf(path.Drive, EffectiveCurrent(path.Drive), dos))
    dos = std::string(1, char('A' + path.Drive)) + ":\\";
  for (const std::string& part : path.Parts) {
    if (dos.back() != '\\') dos += '\\';
    dos += part;
  }
  if (dos.back() != '\\') dos += '\\';
  dos += last;
  for (char& c : dos) c = Upper(c);
  return dos;
}

}  // namespace pc
