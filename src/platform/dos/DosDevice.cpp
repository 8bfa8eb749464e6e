// Drives, paths, current directories, find first/next and the environment.
//
// A drive keeps its current directory as its tree's names below its root,
// and the DOS path it had when it was entered. A directory is read afresh at
// every lookup; the DOS names given in it are kept (AliasTable), so a name
// once shown keeps meaning the same entry. What a drive holds is read through
// its DosTree; host directories are the trees of DosHostTree.cpp.
#include "platform/dos/DosDevice.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace pc {

namespace {

constexpr std::size_t MaxPathLength = 255;
// Short and long searches share this bound, since both are kept in searches_.
constexpr std::size_t MaxSearches = 64;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Either case gives the same index, so 'c' and 'C' are both 2. Anything but a letter gives -1,
// which callers must test before they use it to index drives_.
int DriveIndex(char letter) {
  const char u = DosUpper(letter);
  return (u >= 'A' && u <= 'Z') ? u - 'A' : -1;
}

// Empty parts are dropped, so it does not matter whether the cut text still begins with a slash.
// Taking the root "/" off "/home/u" leaves "home/u", taking "/home" off leaves "/u", and both
// split cleanly. The root itself gives no parts.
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

// Unlike SplitHost this keeps empty pieces: "A;;B" gives "A", "" and "B", and an empty text gives
// one empty piece. Callers skip those themselves. The pieces point into `text`, which must outlive
// them.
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
  // The scan stops at the cut after a drive's colon, so "C:FOO" splits into "C:" and "FOO", and
  // "C:\A\B.TXT" into "C:\A\" and "B.TXT". The separator stays with the first half, which keeps
  // "\FOO" absolute when its directory is parsed alone.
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

// What an archive's drive leaves out, in one line.
std::string LeftOut(const ZipMount& mount) {
  // Two links and one name too deep read "3 entries left out: 2 symbolic links, 1 name deeper than
  // a DOS path reaches (the first: '...')". Kinds with a count of zero are passed over.
  const std::size_t total = mount.LeftOut();
  std::string text = std::to_string(total) + (total == 1 ? " entry" : " entries") + " left out: ";
  const struct {
    std::size_t Count;
    const char* One;
    const char* Many;
  } kinds[] = {
      {mount.UnsafeNames, "name that could reach outside the archive", "names that could reach outside the archive"},
      {mount.Links, "symbolic link", "symbolic links"},
      {mount.BadNames, "name that is not UTF-8 as flagged", "names that are not UTF-8 as flagged"},
      {mount.TooDeep, "name deeper than a DOS path reaches", "names deeper than a DOS path reaches"},
      {mount.Clashes, "name another entry holds", "names other entries hold"},
      {mount.TooMany, "entry past the drive's bound of names", "entries past the drive's bound of names"},
  };
  bool first = true;
  for (const auto& kind : kinds) {
    if (kind.Count == 0) continue;
    text += (first ? "" : ", ") + std::to_string(kind.Count) + " " + (kind.Count == 1 ? kind.One : kind.Many);
    first = false;
  }
  return text + " (" + (total == 1 ? "" : "the first: ") + "'" + mount.FirstLeftOut + "')";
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
    case 23: return "data error";
    case 30: return "read fault";
    case 100: return "read past the end of the file";
    default: return "DOS error " + std::to_string(code);
  }
}

DosDevice::DosDevice(const MachineConfig& config) {
  // The first call, with size 0, asks only how many groups there are; the second fetches them.
  // Should the second fail it returns -1, the loop does not run and groups_ stays empty.
  const int count = getgroups(0, nullptr);
  if (count > 0) {
    std::vector<gid_t> groups(std::size_t(count), 0);
    const int got = getgroups(count, groups.data());
    for (int i = 0; i < got; ++i) groups_.push_back(unsigned(groups[std::size_t(i)]));
  }
  // C: starts as the host's root and the configured mounts follow it, so a mount given for C:
  // replaces this one in the same slot.
  std::vector<std::pair<char, std::string>> mounts = {{'C', "/"}};
  mounts.insert(mounts.end(), config.Mounts.begin(), config.Mounts.end());
  for (const auto& [letter, dir] : mounts) {
    const int d = DriveIndex(letter);
    if (d < 0) throw std::invalid_argument(std::string("invalid drive letter '") + letter + "'");
    std::string root = CanonicalPath(dir);
    // A directory that is not there yet makes a drive that is not ready.
    if (root.empty()) root = std::filesystem::absolute(dir).lexically_normal().string();
    // Roots are kept without a trailing slash, "/" alone excepted. HostDir adds its own separator,
    // and the directories below a root are found by cutting Root.size() characters off a host
    // path.
    if (root.size() > 1 && root.back() == '/') root.pop_back();
    // A filled Root marks a drive of host directories. Archive drives leave it empty, and so do
    // trees given to Mount; the lookups that need a host path test for that. CurrentDos is filled
    // in later by Reset.
    drives_[std::size_t(d)] = Drive{MakeHostTree(root, groups_), root, {}, {}};
  }
  for (const auto& [letter, path] : config.Archives) {
    const int d = DriveIndex(letter);
    if (d < 0) throw std::invalid_argument(std::string("invalid drive letter '") + letter + "'");
    // Counts the letter in both configured lists, where the archive itself is one. The built-in C:
    // is in neither, so an archive may take C:, but not a letter that a configured mount or
    // another archive names too.
    const auto same = [&](const std::pair<char, std::string>& other) { return DriveIndex(other.first) == d; };
    if (std::count_if(config.Mounts.begin(), config.Mounts.end(), same) +
            std::count_if(config.Archives.begin(), config.Archives.end(), same) > 1)
      throw std::invalid_argument(std::string("drive ") + DosUpper(letter) + ": is given twice");
    ZipMount mount = MountZipFile(path);
    if (!mount.Tree) throw std::invalid_argument("archive '" + path + "': " + mount.Problem);
    if (mount.LeftOut() > 0)
      notices_.push_back("archive '" + path + "' (drive " + DosUpper(letter) + ":): " + LeftOut(mount));
    drives_[std::size_t(d)] = Drive{std::move(mount.Tree), {}, {}, {}};
  }

  // A start drive given by letter begins at its root, and no host directory is looked up. This is
  // how a session can start on an archive, which has no host path for DriveHolding to match.
  if (config.StartDrive != 0) {
    const int d = DriveIndex(config.StartDrive);
    if (d < 0 || !Mounted(d))
      throw std::invalid_argument(std::string("start drive ") + config.StartDrive + ": is not mounted");
    startDrive_ = d;
    startDir_.clear();
    startDos_ = std::string(1, char('A' + d)) + ":\\";
    FinishSetup(config);
    return;
  }

  std::string start = config.StartDirectory;
  if (start.empty()) start = std::filesystem::current_path().string();
  // DriveHolding compares text against canonical roots, so the start directory has its links
  // resolved first. The DOS path shown for it is then that of the real directory.
  const std::string real = CanonicalPath(start);
  struct stat st {};
  if (real.empty() || stat(real.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw std::invalid_argument("start directory " + start + " does not exist");
  const int best = DriveHolding(real);
  if (best < 0) throw std::invalid_argument("start directory " + start + " lies in no drive");
  startDrive_ = best;
  startDir_ = SplitHost(std::string_view(real).substr(drives_[std::size_t(best)].Root.size()));
  if (!DosPathOf(best, startDir_, startDos_))
    throw std::invalid_argument("start directory " + start + " cannot be reached from its drive's root");
  if (startDos_.size() > MaxPathLength)
    throw std::invalid_argument("start directory " + start + " is deeper than DOS allows (255 characters)");
  // The start drive, directory and DOS path must all be set by now, because the Reset at the end
  // of the setup copies them into the drive.
  FinishSetup(config);
}

void DosDevice::FinishSetup(const MachineConfig& config) {
  // HostPathSet tells a path given as empty from one not given at all: the first leaves DOS with
  // an empty PATH, the second takes the host's.
  if (config.HostPathSet || !config.HostPath.empty()) {
    hostPath_ = config.HostPath;
  } else if (const char* path = std::getenv("PATH")) {
    hostPath_ = path;
  }
  memoryFiles_ = config.MemoryFiles;
  longNames_ = config.LongNames;
  environment_ = config.Environment;
  // Comes last because it sizes memoryOpened_ by memoryFiles_; the two are indexed together.
  Reset();
}

DosDevice::~DosDevice() = default;

void DosDevice::Reset() {
  files_.clear();  // their sources close as they go
  searches_.clear();
  // Each drive goes back to its root first, and the start drive then gets its own directory. In
  // the other order this loop would wipe the start directory.
  for (std::size_t d = 0; d < drives_.size(); ++d) {
    drives_[d].Current.clear();
    drives_[d].CurrentDos = std::string(1, char('A' + d)) + ":\\";
  }
  current_ = startDrive_;
  drives_[std::size_t(startDrive_)].Current = startDir_;
  drives_[std::size_t(startDrive_)].CurrentDos = startDos_;
  memoryOpened_.assign(memoryFiles_.size(), false);
}

// Takes over the tree and replaces what the slot held, the current directory included. The start
// drive is refused because Reset puts startDir_ back on it, names that belong to the tree mounted
// there at setup. CurrentDos is set here since no Reset follows.
void DosDevice::Mount(char letter, std::unique_ptr<DosTree> tree) {
  const int d = DriveIndex(letter);
  if (d < 0) throw std::invalid_argument(std::string("invalid drive letter '") + letter + "'");
  if (d == startDrive_) throw std::invalid_argument(std::string("drive ") + letter + ": holds the start directory");
  drives_[std::size_t(d)] = Drive{std::move(tree), {}, {}, std::string(1, char('A' + d)) + ":\\"};
}

bool DosDevice::Ready(int drive) const { return Mounted(drive) && drives_[std::size_t(drive)].Tree->Ready(); }

// Finds the drive with the longest root containing `real`, which must be canonical. With C: at "/"
// and D: at "/home/u", "/home/u/src" belongs to D: although C: holds it too. Of equal roots the
// lower letter wins. Gives -1 when no ready drive of host directories holds it.
int DosDevice::DriveHolding(const std::string& real) const {
  int best = -1;
  for (int d = 0; d < 26; ++d) {
    const Drive& drive = drives_[std::size_t(d)];
    if (!drive.Root.empty() && Ready(d) && InsideRoot(drive.Root, real) &&
        (best < 0 || drive.Root.size() > drives_[std::size_t(best)].Root.size()))
      best = d;
  }
  return best;
}

// Joins the root and the tree's names without asking the host whether the result exists. The drive
// must have a Root, as back() on an empty string is undefined. The root "/" with "home" gives
// "/home", not "//home".
std::string DosDevice::HostDir(int drive, const TreePath& at) const {
  std::string path = drives_[std::size_t(drive)].Root;
  for (const std::string& part : at) {
    if (path.back() != '/') path += '/';
    path += part;
  }
  return path;
}

// Splits the text without looking up any name; "." and ".." stay in Parts for Walk to resolve. A
// drive that is not mounted gives "path not found", one mounted but not ready its own error. "D:"
// alone succeeds, relative and without parts. After an error Drive may be -1.
uint8_t DosDevice::Parse(std::string_view text, Path& path) const {
  path = Path{};
  path.Drive = current_;
  if (text.size() >= 2 && text[1] == ':') {
    path.Drive = DriveIndex(text[0]);
    if (path.Drive < 0 || !Mounted(path.Drive)) return DosPathNotFound;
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

uint8_t DosDevice::Read(int drive, const TreePath& dir, DirectoryReading& reading) const {
  return drives_[std::size_t(drive)].Tree->Read(dir, reading);
}

bool DosDevice::Shown(int drive, DirectoryReading& reading, std::size_t i) const {
  DirectoryReading::Name& name = reading.Names[i];
  // Sorting out what a name is may cost the tree a question, so it waits until somebody needs it.
  // The answer is stored in the reading, where later code reads Kind directly.
  if (name.Kind == EntryKind::Unknown) name.Kind = drives_[std::size_t(drive)].Tree->Classify(reading, name.Text);
  return name.Kind == EntryKind::File || name.Kind == EntryKind::Directory;
}

// The table is made on the first use of a key and then kept, so names given in one lookup hold in
// later ones. Directories whose readings carry the same key share one table, by whatever path they
// were reached.
AliasTable& DosDevice::TableOf(const DirectoryReading& reading) const { return tables_[reading.Key]; }

// Hands the table the directory's visible names in a single call and returns their positions in
// the reading. It classifies each name not yet known, so FindIn and NameIn turn to it only when a
// plain name does not settle the matter.
std::vector<std::size_t> DosDevice::NameAll(int drive, DirectoryReading& reading, AliasTable& table) const {
  std::vector<std::size_t> shown;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < reading.Names.size(); ++i) {
    if (!Shown(drive, reading, i)) continue;
    shown.push_back(i);
    names.push_back(reading.Names[i].Text);
  }
  table.Name(names);
  return shown;
}

uint8_t DosDevice::List(int drive, const TreePath& dir, std::vector<Entry>& entries) const {
  entries.clear();
  DirectoryReading reading;
  if (const uint8_t error = Read(drive, dir, reading)) return error;
  AliasTable& table = TableOf(reading);
  for (const std::size_t i : NameAll(drive, reading, table)) {
    const DirectoryReading::Name& name = reading.Names[i];
    // An entry the table has no DOS name for is left out of the listing.
    if (const std::string* dos = table.DosOf(name.Text))
      entries.push_back(Entry{name.Text, *dos, name.Kind == EntryKind::Directory});
  }
  return DosOk;
}

const std::string* DosDevice::ClaimPlain(int drive, DirectoryReading& reading, AliasTable& table,
                                         const std::string& plain) const {
  // A name without "~" can be held only by a host name that upper-cases to
  // it: no other entry needs to be looked at, let alone named.
  std::vector<const std::string*> holders;
  for (std::size_t i = 0; i < reading.Names.size(); ++i) {
    const std::string& text = reading.Names[i].Text;
    // The cheap tests come first: length, then upper-casing, and only for a match the question to
    // the tree. Several host names can pass, such as "readme" and "Readme" for "README"; the table
    // decides which of them holds the name.
    if (text.size() == plain.size() && PlainDosName(text) == plain && Shown(drive, reading, i))
      holders.push_back(&text);
  }
  return table.Claim(plain, holders);
}

// `want` must be in the form NormalDosName gives, as it is compared with the table's names. Three
// ways are tried, cheapest first: the holder already known, a plain name claimed from a fresh
// reading, and at last the naming of the whole directory.
uint8_t DosDevice::FindIn(int drive, const TreePath& dir, const std::string& want, Entry& hit) const {
  // A name given before needs no reading of its directory: only whether its
  // holder is still there, and what it is. A large folder then costs an open
  // no more than a small one.
  const DosTree& tree = *drives_[std::size_t(drive)].Tree;
  std::string key;
  // Asked before the empty name is turned away, so an error of the directory itself is reported
  // first. Walk depends on getting "access denied" from here.
  if (const uint8_t error = tree.KeyOf(dir, key)) return error;
  if (want.empty()) return DosFileNotFound;
  if (const auto table = tables_.find(key); table != tables_.end()) {
    if (const std::string* holder = table->second.HostOf(want)) {
      // This reading holds no names, only the key, which is what Classify gets to place the holder
      // in its directory.
      DirectoryReading alone;
      alone.Key = key;
      const EntryKind kind = tree.Classify(alone, *holder);
      if (kind == EntryKind::File || kind == EntryKind::Directory) {
        hit = Entry{*holder, want, kind == EntryKind::Directory};
        return DosOk;
      }
    }
  }
  DirectoryReading reading;
  if (const uint8_t error = Read(drive, dir, reading)) return error;
  if (want.empty()) return DosFileNotFound;
  AliasTable& table = TableOf(reading);
  const std::string* holder = table.HostOf(want);
  // An alias with "~" depends on the other names in the directory, so it can be known only once
  // they are all named. A name without one can be claimed alone.
  if (holder == nullptr && want.find('~') == std::string::npos) {
    holder = ClaimPlain(drive, reading, table, want);
  } else if (holder == nullptr) {
    NameAll(drive, reading, table);
    holder = table.HostOf(want);
  }
  if (holder == nullptr) return DosFileNotFound;
  // The name stays given even when its entry has gone; then nothing holds it.
  for (std::size_t i = 0; i < reading.Names.size(); ++i) {
    if (reading.Names[i].Text != *holder) continue;
    if (!Shown(drive, reading, i)) return DosFileNotFound;
    hit = Entry{*holder, want, reading.Names[i].Kind == EntryKind::Directory};
    return DosOk;
  }
  return DosFileNotFound;
}

// The reverse of FindIn: from a host name, spelled exactly as the directory has it, to its DOS
// name. A name not yet given is given here and stays in the table, so that FindIn leads back to
// the same entry.
uint8_t DosDevice::NameIn(int drive, const TreePath& dir, const std::string& host, Entry& entry) const {
  DirectoryReading reading;
  if (const uint8_t error = Read(drive, dir, reading)) return error;
  const auto it = std::find_if(reading.Names.begin(), reading.Names.end(),
                               [&](const DirectoryReading::Name& n) { return n.Text == host; });
  // Shown also fills in the Kind that the last step reads through `it`.
  if (it == reading.Names.end() || !Shown(drive, reading, std::size_t(it - reading.Names.begin())))
    return DosFileNotFound;
  AliasTable& table = TableOf(reading);
  const std::string* name = table.DosOf(host);
  if (name == nullptr) {
    // Its own name, unless another spelling of it holds that; else an alias.
    const std::string plain = PlainDosName(host);
    if (!plain.empty() && plain.find('~') == std::string::npos) {
      ClaimPlain(drive, reading, table, plain);
      name = table.DosOf(host);
    }
    if (name == nullptr) {
      NameAll(drive, reading, table);
      name = table.DosOf(host);
    }
  }
  if (name == nullptr) return DosFileNotFound;
  entry = Entry{host, *name, it->Kind == EntryKind::Directory};
  return DosOk;
}

// Moves `at` along the parts, each of which must be a directory. On an error `at` is left where
// the walk stopped, so callers must not use it then.
uint8_t DosDevice::Walk(int drive, TreePath& at, const std::vector<std::string>& parts) const {
  const DosTree& tree = *drives_[std::size_t(drive)].Tree;
  for (const std::string& part : parts) {
    if (part == ".") continue;
    if (part == "..") {
      if (at.empty()) return DosPathNotFound;  // nothing above a drive's root
      // Going up drops a name instead of asking the host for "..", so after entering a link the
      // parent is the directory that holds the link. From A\B, "..\C" leads to A\C.
      at.pop_back();
      continue;
    }
    const std::string want = NormalDosName(part);
    if (want.empty()) return DosPathNotFound;
    Entry hit;
    const uint8_t error = FindIn(drive, at, want, hit);
    if (error == DosAccessDenied) {
      // A directory that may be passed but not read (mode 111): only names
      // that need no alias can be found in it, as they are or in lower case.
      std::string lower = want;
      for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
      bool found = false;
      for (const std::string& name : {want, lower}) {
        TreePath path = at;
        path.push_back(name);
        if (tree.IsDirectory(path)) {
          at = std::move(path);
          found = true;
          break;
        }
      }
      if (!found) return DosPathNotFound;
      continue;
    }
    // The parts are all directories on the way to something, so a missing one, or a file in its
    // place, is a path error and not "file not found". Other errors, such as a drive not ready,
    // pass through unchanged.
    if (error == DosFileNotFound || (error == DosOk && !hit.Directory)) return DosPathNotFound;
    if (error != DosOk) return error;
    // The host's spelling is stored, not the DOS name asked for, because the tree is addressed by
    // its own names.
    at.push_back(hit.Host);
  }
  return DosOk;
}

// Builds the DOS path from the root down, naming each part in the directory before it. Parts
// without a DOS name yet get one on the way. False means that some part has gone, is no directory
// or has no name DOS could use; `dos` is then incomplete.
bool DosDevice::DosPathOf(int drive, const TreePath& at, std::string& dos) const {
  const DosTree& tree = *drives_[std::size_t(drive)].Tree;
  dos = std::string(1, char('A' + drive)) + ":\\";
  TreePath prefix;
  for (const std::string& host : at) {
    Entry entry;
    const uint8_t error = NameIn(drive, prefix, host, entry);
    // Extended only after NameIn, which needs the directory holding the part, but before the error
    // is looked at, since IsDirectory needs the path with the part in it.
    prefix.push_back(host);
    if (error == DosAccessDenied) {
      entry.Dos = PlainDosName(host);  // an unreadable directory: no alias can be worked out in it
      if (entry.Dos.empty() || !tree.IsDirectory(prefix)) return false;
    } else if (error != DosOk || !entry.Directory) {
      return false;
    }
    // The root's "C:\" already ends in a separator: the path grows from "C:\" to "C:\HOME" and
    // then "C:\HOME\U".
    if (dos.back() != '\\') dos += '\\';
    dos += entry.Dos;
  }
  return true;
}

std::string DosDevice::CurrentDirectory() const {
  return Ready(current_) ? drives_[std::size_t(current_)].CurrentDos : std::string();
}

uint8_t DosDevice::GetCurrentDirectory(uint8_t drive, std::string& path) {
  // Drives count from 1 here, A: being 1 and C: 3, while 0 means the current drive.
  const int d = drive == 0 ? current_ : drive - 1;
  if (d < 0 || d >= 26 || !Mounted(d)) return DosInvalidDrive;
  if (!Ready(d)) return DosNotReady;
  Drive& dr = drives_[std::size_t(d)];
  if (!dr.Tree->IsDirectory(dr.Current)) {
    // Removed behind DOS's back: the drive goes on from the nearest directory
    // above that is still there, and says so. Each step up drops one name of
    // the DOS path too.
    while (!dr.Current.empty()) {
      dr.Current.pop_back();
      // The limit of 3 keeps the root's own backslash: "C:\A\B" is cut at 4 to "C:\A", and that at
      // 3 to "C:\", where the backslash found at 2 alone would leave "C:".
      dr.CurrentDos.erase(std::max<std::size_t>(dr.CurrentDos.rfind('\\'), 3));
      if (dr.Tree->IsDirectory(dr.Current)) break;
    }
  }
  path = dr.CurrentDos;
  return DosOk;
}

// "D:" alone selects the drive and keeps the directory it had; a path with a drive, such as
// "D:\X", changes that drive's directory and selects it as well. Nothing is stored until all
// checks have passed, so a failed change leaves drive and directory as they were.
uint8_t DosDevice::ChangeDirectory(std::string_view text) {
  if (text.size() == 2 && text[1] == ':') {
    // Selecting a drive succeeds exactly when that drive is then current.
    const int d = DriveIndex(text[0]);
    if (d < 0 || !Ready(d)) return DosInvalidDrive;
    current_ = d;
    return DosOk;
  }
  if (text.empty()) return DosPathNotFound;
  Path path;
  TreePath at;
  if (const uint8_t error = Locate(text, path, at)) return error;
  // A directory DOS could not list would strand the user in it.
  DirectoryReading reading;
  if (const uint8_t error = Read(path.Drive, at, reading)) return error;
  std::string dos;
  if (!DosPathOf(path.Drive, at, dos) || dos.size() > MaxPathLength) return DosPathNotFound;
  Drive& drive = drives_[std::size_t(path.Drive)];
  drive.Current = std::move(at);
  drive.CurrentDos = std::move(dos);
  current_ = path.Drive;
  return DosOk;
}

// `path` says what to stamp and `name` what to call it: ".." is stamped from the parent's path.
// Directories keep size 0 and never get the read-only attribute.
DosDevice::Found DosDevice::Describe(int drive, const TreePath& path, const std::string& name, uint8_t attr) const {
  const EntryStamp stamp = drives_[std::size_t(drive)].Tree->Stamp(path);
  Found found{name, attr, stamp.Time, 0, {}};
  if (attr & AttrDirectory) return found;
  found.Size = stamp.Size;
  if (stamp.ReadOnly) found.Attr |= AttrReadOnly;
  return found;
}

// Null means an unknown handle or no result left. The pointer leads into the search, or to
// lastFound_ when a short search has just ended, so callers copy what they need before the next
// search call.
const DosDevice::Found* DosDevice::NextFound(uint32_t& handle, bool keepOpen) {
  const auto it = searches_.find(handle);
  if (it == searches_.end() || it->second.Next == it->second.Results.size()) return nullptr;
  Search& search = it->second;
  const Found* found = &search.Results[search.Next++];
  // A short search ends with its last result; a long one waits for its close.
  if (!keepOpen && search.Next == search.Results.size()) {
    // Copied out first because erasing the search destroys the result `found` points to.
    lastFound_ = *found;
    searches_.erase(it);
    handle = 0;
    return &lastFound_;
  }
  return found;
}

// The handle must belong to a search with a result left, as the pointer is not tested. StartSearch
// stores no empty search, and a short one is gone, its handle set to 0, as soon as its last result
// is handed out.
void DosDevice::FillRec(SearchRec& rec) {
  const Found& found = *NextFound(rec.Handle, false);
  rec.Name = found.Name;
  rec.Attr = found.Attr;
  rec.Time = found.Time;
  rec.Size = found.Size;
}

// Gathers the results at once and keeps them, so changes to the directory between two calls do not
// disturb a search under way. `handle` is written only on success. The attributes choose which
// entries are left out; they do not demand any.
uint8_t DosDevice::StartSearch(std::string_view mask, uint8_t attributes, bool longNames, uint32_t& handle) {
  const auto [dirText, last] = SplitLast(mask);
  const std::string_view pattern = last;  // a binding no lambda may capture
  Path path;
  TreePath at;
  if (const uint8_t error = Locate(dirText, path, at)) return error;
  std::vector<Entry> entries;
  if (const uint8_t error = List(path.Drive, at, entries)) return error;
  Fcb fcb;
  // Serves only to refuse a mask that has no DOS form; the matching below uses the text itself.
  if (!longNames && !ToFcb(pattern, true, fcb)) return DosPathNotFound;
  // A search for the volume label alone finds none: drives have no label.
  if (attributes == AttrVolumeLabel) return DosNoMoreFiles;
  const auto matches = [&](const std::string& dos, const std::string& host) {
    // The long search matches as long names match, the short name too.
    if (longNames) return LongMaskMatches(pattern, dos) || LongMaskMatches(pattern, host);
    return DosMaskMatches(pattern, dos);
  };

  Search search;
  // Hidden, system and directory entries only when asked for; the rest always.
  const auto wanted = [&](uint8_t attr) {
    // Leaves the bits an entry has but the caller did not ask for. With attributes 0 a directory
    // keeps its bit and is passed over, while a plain file with just the archive bit gives 0 and
    // is wanted.
    return (attr & (AttrHidden | AttrSystem | AttrDirectory) & ~attributes) == 0;
  };
  // A drive's root has no "." and "..", as there is no parent to lead to.
  if (!at.empty() && wanted(AttrDirectory)) {
    if (matches(".", ".")) search.Results.push_back(Describe(path.Drive, at, ".", AttrDirectory));
    if (matches("..", "..")) {
      // The DOS parent, not the host's: through a link the host's ".." may
      // lie outside the drive.
      const TreePath parent(at.begin(), at.end() - 1);
      search.Results.push_back(Describe(path.Drive, parent, "..", AttrDirectory));
    }
    for (Found& dot : search.Results) dot.Long = dot.Name;
  }
  // The dot entries stay in front: removing and sorting below begin after this many results.
  const std::size_t dots = search.Results.size();
  TreePath entryPath = at;
  // An empty last part that the loop overwrites with each entry's name, which spares a copy of the
  // whole path per entry.
  entryPath.emplace_back();
  for (const Entry& e : entries) {
    // A host name with a leading dot counts as hidden: ".profile" has the archive and hidden bits
    // and is found only by a search that asks for hidden entries.
    const uint8_t attr = uint8_t((e.Directory ? AttrDirectory : AttrArchive) | (e.Host.front() == '.' ? AttrHidden : 0));
    if (!wanted(attr)) continue;
    std::string longName = longNames ? LongDosName(e.Host) : std::string();
    if (!matches(e.Dos, longName)) continue;
    entryPath.back() = e.Host;
    search.Results.push_back(Describe(path.Drive, entryPath, e.Dos, attr));
    search.Results.back().Long = std::move(longName);
  }
  // A listed memory file stands in front of a host entry of its name.
  if (!memoryFiles_.empty() && !drives_[std::size_t(path.Drive)].Root.empty()) {
    const std::string dir = HostDir(path.Drive, at);
    for (const MemoryFile& m : memoryFiles_) {
      // Memory files are placed by host directory, compared as text, which is why drives without a
      // Root are passed over. They carry just the archive attribute, so the wanted test would not
      // hold any of them back.
      if (!m.Listed || m.Directory != dir || !DosMaskMatches(pattern, m.Name)) continue;
      const auto same = [&m](const Found& f) { return f.Name == m.Name; };
      search.Results.erase(std::remove_if(search.Results.begin() + std::ptrdiff_t(dots), search.Results.end(), same),
                           search.Results.end());
      search.Results.push_back(Found{m.Name, AttrArchive, m.Time, uint32_t(m.Bytes.Str().size()), m.Name});
    }
  }
  std::sort(search.Results.begin() + std::ptrdiff_t(dots), search.Results.end(),
            [](const Found& a, const Found& b) { return a.Name < b.Name; });
  if (search.Results.empty()) return DosNoMoreFiles;

  // Searches left unfinished are dropped, oldest first, past a fixed number.
  if (searches_.size() >= MaxSearches) searches_.erase(searches_.begin());
  handle = nextSearch_++;
  // Handle 0 marks a record without a search, so the counter steps over it when it wraps.
  if (nextSearch_ == 0) nextSearch_ = 1;
  searches_.emplace(handle, std::move(search));
  return DosOk;
}

uint8_t DosDevice::FindFirst(std::string_view mask, uint8_t attributes, SearchRec& rec) {
  searches_.erase(rec.Handle);  // a new search in the same record ends the old one
  // Stays 0 if the search fails, so a following FindNext reports no more files instead of going on
  // with the old search.
  rec.Handle = 0;
  if (const uint8_t error = StartSearch(mask, attributes, false, rec.Handle)) return error;
  FillRec(rec);
  return DosOk;
}

uint8_t DosDevice::FindNext(SearchRec& rec) {
  if (searches_.find(rec.Handle) == searches_.end()) {
    rec.Handle = 0;
    return DosNoMoreFiles;
  }
  FillRec(rec);
  return DosOk;
}

namespace {

void FillLong(LongSearchRec& rec, const std::string& dos, const std::string& longName, uint8_t attr, uint32_t time,
              uint32_t size) {
  rec.ShortName = dos;
  rec.LongName = longName;
  rec.Attr = attr;
  rec.Time = time;
  rec.Size = size;
}

}  // namespace

uint8_t DosDevice::FindFirstLong(std::string_view mask, uint8_t attributes, LongSearchRec& rec) {
  rec.Handle = 0;
  if (!longNames_) return DosInvalidFunction;
  uint32_t handle = 0;
  if (const uint8_t error = StartSearch(mask, attributes, true, handle)) return error;
  // The handle the record held before is overwritten, not closed. A long search stays until
  // FindCloseLong is given its handle, or until newer searches push it out.
  rec.Handle = handle;
  const Found& found = *NextFound(handle, true);
  FillLong(rec, found.Name, found.Long, found.Attr, found.Time, found.Size);
  return DosOk;
}

uint8_t DosDevice::FindNextLong(LongSearchRec& rec) {
  if (!longNames_) return DosInvalidFunction;
  if (searches_.find(rec.Handle) == searches_.end()) return DosInvalidHandle;
  const Found* found = NextFound(rec.Handle, true);
  // A long search that has run out is still open, so repeated calls keep giving this answer. After
  // its close they give "invalid handle".
  if (found == nullptr) return DosNoMoreFiles;
  FillLong(rec, found->Name, found->Long, found->Attr, found->Time, found->Size);
  return DosOk;
}

uint8_t DosDevice::FindCloseLong(LongSearchRec& rec) {
  if (!longNames_) return DosInvalidFunction;
  const bool open = searches_.erase(rec.Handle) != 0;
  rec.Handle = 0;
  return open ? DosOk : DosInvalidHandle;
}

// Parses, then walks from the root or from the named drive's own current directory: "D:X" starts
// where D: stands, even when C: is current. `at` holds a usable path only when this returns DosOk.
uint8_t DosDevice::Locate(std::string_view text, Path& path, TreePath& at) const {
  if (const uint8_t error = Parse(text, path)) return error;
  at.clear();
  // Relative to the current directory exactly: gone, it finds nothing.
  if (!path.Absolute) at = drives_[std::size_t(path.Drive)].Current;
  return Walk(path.Drive, at, path.Parts);
}

// Gives an empty string when the entry does not exist or its drive has no host directories. A path
// ending in a separator names the directory itself, so "C:\" gives the drive's root.
std::string DosDevice::HostPathOf(const std::string& dosPath) const {
  const auto [dirText, last] = SplitLast(dosPath);
  Path path;
  TreePath at;
  if (Locate(dirText, path, at) != DosOk || drives_[std::size_t(path.Drive)].Root.empty()) return {};
  if (last.empty()) return HostDir(path.Drive, at);
  if (last == "." || last == "..") {
    if (Walk(path.Drive, at, {std::string(last)}) != DosOk) return {};
    return HostDir(path.Drive, at);
  }
  Entry hit;
  if (FindIn(path.Drive, at, NormalDosName(last), hit) != DosOk) return {};
  at.push_back(hit.Host);
  return HostDir(path.Drive, at);
}

std::string DosDevice::DosPathOfHost(const std::string& hostPath) const {
  // The directory as it really is; the last part as named, since a link is
  // an entry of its own directory.
  const std::filesystem::path path = std::filesystem::path(hostPath).lexically_normal();
  std::string name = path.filename().string();
  // Without a file name, as in "/a/b/", the whole path is the directory. Otherwise only the parent
  // is resolved, and the last part is named in it.
  std::string real = CanonicalPath(name.empty() ? path.string() : path.parent_path().string());
  if (name == "." || name == "..") {
    real = CanonicalPath(path.string());
    name.clear();
  }
  const int drive = real.empty() ? -1 : DriveHolding(real);
  if (drive < 0) return {};
  const TreePath at = SplitHost(std::string_view(real).substr(drives_[std::size_t(drive)].Root.size()));
  std::string dos;
  if (!DosPathOf(drive, at, dos)) return {};
  if (name.empty()) return dos;
  Entry entry;
  // The entry must exist and be a file or directory, because NameIn looks for it in a fresh
  // reading.
  if (NameIn(drive, at, name, entry) != DosOk) return {};
  if (dos.back() != '\\') dos += '\\';
  return dos + entry.Dos;
}

std::string DosDevice::GetEnv(std::string_view name) const {
  std::string upper;
  for (char c : name) upper += DosUpper(c);
  // PATH is translated from the host's list and never taken from environment_, even when one is
  // set there. Other variables match only if stored in upper case.
  if (upper != "PATH") {
    for (const auto& [variable, value] : environment_)
      if (variable == upper) return value;
    return {};
  }
  std::string result;
  for (const std::string_view entry : Split(hostPath_, ':')) {
    // Empty and relative entries mean the host's current directory, which
    // DOS has no name for.
    if (entry.empty() || entry.front() != '/') continue;
    // Links are resolved before the drive is chosen, so two host entries leading to one directory
    // give the same DOS path twice. Directories that are missing or lie in no drive drop out, and
    // the rest keep their order.
    const std::string real = CanonicalPath(std::string(entry));
    if (real.empty()) continue;
    const int d = DriveHolding(real);
    std::string dos;
    if (d < 0 || !DosPathOf(d, SplitHost(std::string_view(real).substr(drives_[std::size_t(d)].Root.size())), dos))
      continue;
    if (!result.empty()) result += ';';
    result += dos;
  }
  return result;
}

// Tries the name as given first, then in each directory in turn. The result is the text that
// matched, not a full path, so a name found at once comes back unchanged.
std::string DosDevice::FileSearch(std::string_view name, std::string_view directories) const {
  TreePath file;
  int drive = 0;
  if (InMemory(name) >= 0 || ResolveFile(name, file, drive) == DosOk) return std::string(name);
  for (const std::string_view dir : Split(directories, ';')) {
    if (dir.empty()) continue;
    std::string candidate(dir);
    // A bare drive gets no backslash, which would turn its current directory into its root: "D:"
    // and "A.TXT" make "D:A.TXT", while "C:\BIN" makes "C:\BIN\A.TXT".
    if (candidate.back() != ':' && candidate.back() != '\\') candidate += '\\';
    candidate += name;
    if (InMemory(candidate) >= 0 || ResolveFile(candidate, file, drive) == DosOk) return candidate;
  }
  return {};
}

int DosDevice::InMemory(std::string_view name) const {
  if (memoryFiles_.empty()) return -1;
  const auto [dirText, last] = SplitLast(name);
  Path path;
  TreePath at;
  if (Locate(dirText, path, at) != DosOk || drives_[std::size_t(path.Drive)].Root.empty()) return -1;
  const std::string want = NormalDosName(last);
  const std::string dir = HostDir(path.Drive, at);
  for (std::size_t i = 0; i < memoryFiles_.size(); ++i) {
    const MemoryFile& m = memoryFiles_[i];
    // An unlisted memory file can be found only while its memoryOpened_ flag is clear, a listed
    // one at any time. Reset clears the flags.
    if ((!memoryOpened_[i] || m.Listed) && m.Name == want && m.Directory == dir) return int(i);
  }
  return -1;
}

// Finds an existing file and gives its path in the tree. `file` is written only on success,
// `drive` as soon as the directory is found. A directory, "." and ".." included, gives "access
// denied".
uint8_t DosDevice::ResolveFile(std::string_view name, TreePath& file, int& drive) const {
  const auto [dirText, last] = SplitLast(name);
  Path path;
  TreePath at;
  if (const uint8_t error = Locate(dirText, path, at)) return error;
  drive = path.Drive;
  if (last == "." || last == "..") {
    return Walk(path.Drive, at, {std::string(last)}) == DosOk ? DosAccessDenied : DosPathNotFound;
  }
  Entry hit;
  if (const uint8_t error = FindIn(path.Drive, at, NormalDosName(last), hit)) return error;
  if (hit.Directory) return DosAccessDenied;
  at.push_back(hit.Host);
  file = std::move(at);
  return DosOk;
}

// Works on the text alone and looks up no entry, so it can name files that do not exist; "." and
// ".." stay in the result. With "C:\WORK" current, "sub\a.txt" gives "C:\WORK\SUB\A.TXT". A path
// that Parse rejects is only upper-cased.
std::string DosDevice::Describe(std::string_view name) const {
  const auto [dirText, last] = SplitLast(name);
  Path path;
  std::string dos;
  if (Parse(dirText, path) != DosOk) {
    dos = name;
    for (char& c : dos) c = DosUpper(c);
    return dos;
  }
  // Relative names are named from the current directory as DOS gave it,
  // whether or not it is still there.
  dos = path.Absolute ? std::string(1, char('A' + path.Drive)) + ":\\" : drives_[std::size_t(path.Drive)].CurrentDos;
  for (const std::string& part : path.Parts) {
    if (dos.back() != '\\') dos += '\\';
    dos += part;
  }
  if (dos.back() != '\\') dos += '\\';
  dos += last;
  for (char& c : dos) c = DosUpper(c);
  return dos;
}

}  // namespace pc
