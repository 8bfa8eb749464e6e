// A host directory as a DOS drive's tree. Every host path reached is checked
// to lie inside the drive's root, and a file is opened so that no link is
// followed on the way: what was checked is what is opened.
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "platform/dos/DosDevice.h"
#include "platform/dos/DosTree.h"

namespace pc {

std::string CanonicalPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

bool InsideRoot(const std::string& root, const std::string& path) {
  if (path.empty() || path.front() != '/') return false;
  if (root == "/") return true;
  return path == root ||
         (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
}

uint32_t PackedDosTime(time_t t) {
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return 0;
  const int year = tm.tm_year + 1900;
  if (year < 1980) return (1u << 5 | 1u) << 16;  // 1 Jan 1980, the earliest DOS date
  if (year > 2107) return 0xFF9FBF7Du;            // 31 Dec 2107 23:59:58, the last
  const uint32_t date = uint32_t(year - 1980) << 9 | uint32_t(tm.tm_mon + 1) << 5 | uint32_t(tm.tm_mday);
  const uint32_t clock = uint32_t(tm.tm_hour) << 11 | uint32_t(tm.tm_min) << 5 | uint32_t(tm.tm_sec / 2);
  return date << 16 | clock;
}

namespace {

uint8_t OpenError(int error) {
  switch (error) {
    case ENOENT:
    case ELOOP:  // a link put in the file's place, or in a directory's on the way
    case EXDEV:  // a path that left the root while it was opened
    case ENOTDIR: return DosFileNotFound;
    case EMFILE:
    case ENFILE: return DosTooManyOpenFiles;
    default: return DosAccessDenied;
  }
}

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

class HostFile : public DosFileSource {
 public:
  explicit HostFile(int fd) : fd_(fd) {}
  ~HostFile() override {
    if (fd_ >= 0) close(fd_);
  }
  long Read(char* into, std::size_t count) override {
    for (;;) {
      const ssize_t got = read(fd_, into, count);
      if (got >= 0 || errno != EINTR) return long(got);
    }
  }
  bool Size(uint64_t& size) const override {
    struct stat st {};
    if (fstat(fd_, &st) != 0) return false;
    size = uint64_t(st.st_size);
    return true;
  }
  bool Seek(uint64_t offset) override {
    return offset <= uint64_t(INT64_MAX) && lseek(fd_, off_t(offset), SEEK_SET) >= 0;
  }
  bool Close() override {
    const int result = close(fd_);
    fd_ = -1;
    return result == 0;
  }

 private:
  int fd_;
};

class HostTree : public DosTree {
 public:
  HostTree(std::string root, std::vector<unsigned> groups) : root_(std::move(root)), groups_(std::move(groups)) {}
  ~HostTree() override {
    if (rootFd_ >= 0) close(rootFd_);
  }
  HostTree(const HostTree&) = delete;
  HostTree& operator=(const HostTree&) = delete;

  bool Ready() const override {
    struct stat st {};
    return stat(root_.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  bool IsDirectory(const TreePath& path) const override {
    const std::string real = CanonicalPath(HostPath(path));
    struct stat st {};
    return !real.empty() && InsideRoot(root_, real) && stat(real.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  uint8_t Read(const TreePath& dir, DirectoryReading& reading) const override {
    reading.Names.clear();
    reading.Key = CanonicalPath(HostPath(dir));
    if (reading.Key.empty()) return errno == EACCES ? DosAccessDenied : DosPathNotFound;
    if (!InsideRoot(root_, reading.Key)) return DosPathNotFound;
    std::unique_ptr<DIR, DirCloser> handle(opendir(reading.Key.c_str()));
    if (!handle) return errno == EACCES ? DosAccessDenied : DosPathNotFound;
    while (const dirent* e = readdir(handle.get())) {
      const std::string_view name = e->d_name;
      if (name == "." || name == "..") continue;
      EntryKind kind = EntryKind::Unknown;  // links and file systems that do not say
      if (e->d_type == DT_DIR) {
        kind = EntryKind::Directory;
      } else if (e->d_type == DT_REG) {
        kind = EntryKind::File;
      } else if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) {
        continue;  // devices, pipes and sockets are no files to DOS (a pipe would block a read)
      }
      reading.Names.push_back({std::string(name), kind});
    }
    return DosOk;
  }

  uint8_t KeyOf(const TreePath& dir, std::string& key) const override {
    key = CanonicalPath(HostPath(dir));
    if (key.empty()) return errno == EACCES ? DosAccessDenied : DosPathNotFound;
    if (!InsideRoot(root_, key)) return DosPathNotFound;
    // Opened, not read: the same refusal as a reading's, at no cost of names.
    std::unique_ptr<DIR, DirCloser> handle(opendir(key.c_str()));
    if (!handle) return errno == EACCES ? DosAccessDenied : DosPathNotFound;
    return DosOk;
  }

  EntryKind Classify(const DirectoryReading& reading, const std::string& name) const override {
    struct stat st {};
    if (!Resolve(EntryPath(reading.Key, name), st)) return EntryKind::None;
    if (S_ISDIR(st.st_mode)) return EntryKind::Directory;
    return S_ISREG(st.st_mode) ? EntryKind::File : EntryKind::None;
  }

  EntryStamp Stamp(const TreePath& path) const override {
    EntryStamp stamp;
    struct stat st {};
    // Resolved as a listing resolves it: an entry that has become a link
    // out of the drive since tells nothing of what lies there.
    if (!Resolve(HostPath(path), st)) return stamp;
    stamp.Time = PackedDosTime(st.st_mtime);
    if (S_ISDIR(st.st_mode)) return stamp;
    stamp.Size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : uint32_t(st.st_size);
    // Read-only is the write bit of the class the user falls in; root's
    // power to write anyway does not make a file writable in DOS's eyes.
    mode_t write = S_IWOTH;
    if (st.st_uid == geteuid()) {
      write = S_IWUSR;
    } else if (st.st_gid == getegid() ||
               std::find(groups_.begin(), groups_.end(), unsigned(st.st_gid)) != groups_.end()) {
      write = S_IWGRP;
    }
    stamp.ReadOnly = !(st.st_mode & write);
    return stamp;
  }

  // A listing asks this of every file it shows: one open below the root
  // that follows no link, instead of resolving the whole path first. A name
  // that is a link is read the careful way, as Open reads it.
  long Peek(const TreePath& path, char* into, std::size_t count) const override {
    if (path.empty()) return -1;
    std::string relative;
    for (const std::string& part : path) relative += (relative.empty() ? "" : "/") + part;
    open_how how{};
    how.flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    int fd = -1;
    for (int tries = 0; tries < 2 && fd < 0; ++tries) {
      // A root that has gone since it was opened is opened again, once.
      if (tries == 1 && !ReopenRoot()) break;
      if (rootFd_ < 0 && !ReopenRoot()) break;
      fd = int(syscall(SYS_openat2, rootFd_, relative.c_str(), &how, sizeof how));
    }
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR || errno == EACCES ? -1 : DosTree::Peek(path, into, count);
    struct stat st {};
    long got = -1;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      do got = long(read(fd, into, count)); while (got < 0 && errno == EINTR);
    }
    close(fd);
    return got;
  }

  uint8_t Open(const TreePath& path, std::unique_ptr<DosFileSource>& file, std::string& /*why*/) const override {
    const std::string real = CanonicalPath(HostPath(path));
    if (real.empty()) return OpenError(errno);
    if (!InsideRoot(root_, real)) return DosFileNotFound;
    const int fd = OpenBeneath(real);
    if (fd < 0) return OpenError(errno);
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      return DosAccessDenied;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file = std::make_unique<HostFile>(fd);
    return DosOk;
  }

 private:
  std::string HostPath(const TreePath& path) const {
    std::string host = root_;
    for (const std::string& part : path) host = EntryPath(host, part);
    return host;
  }
  static std::string EntryPath(const std::string& dir, const std::string& name) {
    return (dir.back() == '/' ? dir : dir + "/") + name;
  }

  // stat() of what the path leads to, when that lies inside the root.
  bool Resolve(const std::string& path, struct stat& st) const {
    if (lstat(path.c_str(), &st) != 0) return false;
    if (!S_ISLNK(st.st_mode)) return true;
    // Only links that stay inside the drive exist for DOS.
    const std::string target = CanonicalPath(path);
    return !target.empty() && InsideRoot(root_, target) && stat(target.c_str(), &st) == 0;
  }

  // Opens the resolved path `real` so that no component may be a link at the
  // moment of opening: a file or a directory on the way swapped for a link
  // after the checks above fails (ELOOP) instead of being followed, and the
  // path cannot step out of the root. O_NONBLOCK: no wait on a pipe.
  int OpenBeneath(const std::string& real) const {
    constexpr int Flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    const int rootFd = open(root_.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (rootFd < 0) return -1;
    std::string relative = real.substr(root_.size());
    while (!relative.empty() && relative.front() == '/') relative.erase(0, 1);
    open_how how{};
    how.flags = Flags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    int fd = int(syscall(SYS_openat2, rootFd, relative.empty() ? "." : relative.c_str(), &how, sizeof how));
    const int error = errno;
    close(rootFd);
    if (fd < 0 && (error == ENOSYS || error == EPERM)) {
      // Kernels before 5.6, or a sandbox that filters the call: only the
      // last component is then guarded.
      fd = open(real.c_str(), Flags);
    } else if (fd < 0) {
      errno = error;
    }
    return fd;
  }

  // The root, kept open for Peek.
  bool ReopenRoot() const {
    if (rootFd_ >= 0) close(rootFd_);
    rootFd_ = open(root_.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return rootFd_ >= 0;
  }

  std::string root_;
  std::vector<unsigned> groups_;
  mutable int rootFd_ = -1;
};

}  // namespace

std::unique_ptr<DosTree> MakeHostTree(const std::string& root, const std::vector<unsigned>& groups) {
  return std::make_unique<HostTree>(root, groups);
}

}  // namespace pc
