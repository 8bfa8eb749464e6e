// DOS over the host file system: drives as host directories, 8.3 names with
// aliases, find first/next, current directories, files.
//
// Every operation answers with a DOS error code (0 = success) and never
// prompts: a critical error is answered with "fail". The free functions of
// platform/Platform.h turn file errors into run-time errors.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Machine.h"
#include "platform/Platform.h"
#include "platform/dos/DosNames.h"
#include "platform/dos/DosTree.h"

namespace pc {

// DOS error codes beyond those of Platform.h.
constexpr uint8_t DosTooManyOpenFiles = 4;
constexpr uint8_t DosAccessDenied = 5;
constexpr uint8_t DosInvalidHandle = 6;
constexpr uint8_t DosDataError = 23;  // DOS's "data error (CRC)": damaged data in an archive
constexpr uint8_t DosReadFault = 30;
constexpr uint8_t DosNegativeSeek = 131;  // a seek to before the start of a file
constexpr uint8_t DosReadPastEnd = 100;  // the run time's "disk read error"

// A few words for a DOS error code, for run-time error reports.
std::string DosErrorText(uint8_t code);

// ---- names
// The DOS names of the entries of one host directory, in the order given, as
// a directory first read with these entries names them (AliasTable::Name).
// A name that upper-cases to a valid 8.3 name shows upper-cased; the rest, and
// the later of names that clash once upper-cased, get "BASIS~N.EXT" aliases.
// The result depends on the set of names only, never on their order.
std::vector<std::string> DosNamesOf(const std::vector<std::string>& hostNames);
// Does a DOS name ("FOO.ANS", ".", "..") match a mask ("*.ANS", "F?O.*")?
// The 8 and 3 fields are matched separately, case-blind, as DOS does.
bool DosMaskMatches(std::string_view mask, std::string_view dosName);

class DosDevice {
 public:
  // Throws std::invalid_argument when a drive letter is not A-Z or given
  // twice, an archive cannot be a drive, or the start directory does not
  // exist, lies in no drive or cannot be named in DOS.
  explicit DosDevice(const MachineConfig& config);
  ~DosDevice();
  DosDevice(const DosDevice&) = delete;
  DosDevice& operator=(const DosDevice&) = delete;

  // Back to the state at power-on: files closed, searches ended, the start
  // drive and directory current, every other drive at its root. The DOS
  // names given stay, as they stay on a disk.
  void Reset();

  // Makes drive X a drive over a tree of another kind (an archive), at its
  // root. Throws std::invalid_argument when the letter is not A-Z or names
  // the start directory's drive.
  void Mount(char letter, std::unique_ptr<DosTree> tree);

  // Host path of an existing DOS file or directory; empty when none.
  std::string HostPathOf(const std::string& dosPath) const;
  // DOS path of a host file or directory; empty when DOS cannot reach it.
  std::string DosPathOfHost(const std::string& hostPath) const;
  // Current directory of the current drive, "C:\ART"; empty when not ready.
  std::string CurrentDirectory() const;
  // What mounting found worth telling the user (Machine::DriveNotices).
  const std::vector<std::string>& Notices() const { return notices_; }

  // ---- directories (drive 0 = current, 1 = A:, ...)
  // A current directory removed behind DOS's back is not looked in again:
  // names in it are not found (error 3) until the drive is asked for its
  // directory, which is then the nearest one above that is still there.
  uint8_t GetCurrentDirectory(uint8_t drive, std::string& path);
  uint8_t ChangeDirectory(std::string_view path);
  uint8_t FindFirst(std::string_view mask, uint8_t attributes, SearchRec& rec);
  uint8_t FindNext(SearchRec& rec);
  uint8_t FindFirstLong(std::string_view mask, uint8_t attributes, LongSearchRec& rec);
  uint8_t FindNextLong(LongSearchRec& rec);
  uint8_t FindCloseLong(LongSearchRec& rec);
  std::size_t ActiveSearches() const { return searches_.size(); }

  // ---- environment
  std::string GetEnv(std::string_view name) const;
  std::string FileSearch(std::string_view name, std::string_view directories) const;

  // ---- files (handles from 5 up)
  uint8_t OpenText(std::string_view name, FileHandle& file);
  uint8_t OpenFile(std::string_view name, FileHandle& file);
  uint8_t TextEof(FileHandle file, bool& eof);
  uint8_t TextRead(FileHandle file, std::size_t max, std::string& text);
  uint8_t TextSkipLine(FileHandle file);
  uint8_t FileSize(FileHandle file, uint32_t& size) const;
  uint8_t BlockRead(FileHandle file, void* buffer, uint16_t count);
  // INT 21h AH=42h: the position from the start, the current one or the end.
  uint8_t Seek(FileHandle file, int32_t offset, SeekOrigin origin, uint32_t& position);
  // INT 21h AH=3Fh: up to count bytes; fewer only at the end of the file.
  uint8_t Read(FileHandle file, void* buffer, uint16_t count, uint16_t& got);
  uint8_t Close(FileHandle file);
  std::size_t OpenFiles() const { return files_.size(); }
  // How a file is named in reports: the full DOS path ("C:\ART\X.ANS") when
  // the name can be read as one, else the name as given (upper-cased).
  std::string Describe(std::string_view name) const;
  std::string NameOf(FileHandle file) const;
  // A few words on the cause of the last failed open or read, when its
  // drive gave any; empty otherwise.
  const std::string& FailureReason() const { return failureReason_; }

 private:
  struct Drive {
    std::unique_ptr<DosTree> Tree;  // none: no such drive
    std::string Root;               // canonical host directory of a host drive
    TreePath Current;
    std::string CurrentDos;         // "D:\ART", as it was when made current
  };
  struct Entry {
    std::string Host;
    std::string Dos;
    bool Directory = false;
  };
  struct Found {
    std::string Name;
    uint8_t Attr = 0;
    uint32_t Time = 0;
    uint32_t Size = 0;
    std::string Long;  // code page 437
  };
  struct Search {
    std::vector<Found> Results;
    std::size_t Next = 0;
  };
  struct File {
    std::unique_ptr<DosFileSource> Source;
    std::string Name;  // DOS path, for reports
    std::vector<char> Buffer;
    std::size_t Pos = 0, Len = 0;
    uint64_t Taken = 0;  // bytes taken from the source: the position past the buffer
  };
  struct Path {
    int Drive = 0;
    bool Absolute = false;
    std::vector<std::string> Parts;
  };

  // The start-up that follows the drives and the start directory.
  void FinishSetup(const MachineConfig& config);
  bool Mounted(int drive) const { return drives_[std::size_t(drive)].Tree != nullptr; }
  bool Ready(int drive) const;
  // The host drive with the deepest root holding the canonical host path; -1 when none.
  int DriveHolding(const std::string& real) const;
  uint8_t Parse(std::string_view text, Path& path) const;
  uint8_t Read(int drive, const TreePath& dir, DirectoryReading& reading) const;
  bool Shown(int drive, DirectoryReading& reading, std::size_t i) const;
  AliasTable& TableOf(const DirectoryReading& reading) const;
  // Names every shown entry of a reading; their indexes.
  std::vector<std::size_t> NameAll(int drive, DirectoryReading& reading, AliasTable& table) const;
  // Gives a name without "~" (AliasTable::Claim) from the spellings of it in a reading.
  const std::string* ClaimPlain(int drive, DirectoryReading& reading, AliasTable& table,
                                const std::string& plain) const;
  uint8_t List(int drive, const TreePath& dir, std::vector<Entry>& entries) const;
  // The entry holding a DOS name: DosOk, DosFileNotFound, or the directory's error.
  uint8_t FindIn(int drive, const TreePath& dir, const std::string& want, Entry& hit) const;
  // The DOS name of a shown entry, the same way.
  uint8_t NameIn(int drive, const TreePath& dir, const std::string& host, Entry& entry) const;
  uint8_t Walk(int drive, TreePath& at, const std::vector<std::string>& parts) const;
  // Parses a directory text and walks to it from the drive's root or current directory.
  uint8_t Locate(std::string_view text, Path& path, TreePath& at) const;
  bool DosPathOf(int drive, const TreePath& at, std::string& dos) const;
  uint8_t ResolveFile(std::string_view name, TreePath& file, int& drive) const;
  std::string HostDir(int drive, const TreePath& at) const;
  uint8_t Open(std::string_view name, FileHandle& file);
  // The memory file this name reaches, unless it was opened already; -1 for none.
  int InMemory(std::string_view name) const;
  File* FileOf(FileHandle file);
  const File* FileOf(FileHandle file) const;
  uint8_t Peek(File& file, int& c);
  uint8_t ReadFailure(const File& file);  // the source's DOS error, its reason kept
  Found Describe(int drive, const TreePath& path, const std::string& name, uint8_t attr) const;
  // The search of find first, short or long; its handle.
  uint8_t StartSearch(std::string_view mask, uint8_t attributes, bool longNames, uint32_t& handle);
  const Found* NextFound(uint32_t& handle, bool keepOpen);
  void FillRec(SearchRec& rec);

  std::array<Drive, 26> drives_;
  int current_ = 2;
  int startDrive_ = 2;
  TreePath startDir_;
  std::string startDos_;
  std::string hostPath_;
  std::vector<unsigned> groups_;
  // The names given in every directory read, by its reading's key: kept for
  // the device's life, so that a name shown keeps its meaning.
  mutable std::unordered_map<std::string, AliasTable> tables_;
  std::map<uint32_t, Search> searches_;
  uint32_t nextSearch_ = 1;
  std::map<FileHandle, File> files_;
  std::vector<std::string> notices_;
  mutable std::string failureReason_;  // of the last file operation
  bool longNames_ = true;
  std::vector<std::pair<std::string, std::string>> environment_;  // besides PATH
  Found lastFound_;  // the last result of a search that has ended
  std::vector<MemoryFile> memoryFiles_;
  std::vector<bool> memoryOpened_;
};

}  // namespace pc
