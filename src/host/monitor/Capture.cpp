#include "host/monitor/Capture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/Machine.h"

namespace pc {
namespace {

const char* KindOf(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

std::string Failed(int error) {
  return std::string("cannot write: ") + (error != 0 ? std::strerror(error) : "the write failed");
}

// A new file in the target's directory, so that the rename stays on one file
// system; O_EXCL and O_NOFOLLOW make it ours and nothing that was there.
int CreateBeside(const std::string& directory, const std::string& name, mode_t mode, std::string& temp) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto noise = std::chrono::steady_clock::now().time_since_epoch().count();
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%x%04x%04x", unsigned(::getpid()), ++counter & 0xFFFF,
                  unsigned(noise) & 0xFFFF);
    temp = directory + "/." + name + suffix;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

std::string ReplaceFile(const std::string& path, const std::function<bool(std::FILE*)>& write) {
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return "not written: it names a directory";

  struct stat target {};
  mode_t mode = 0666;  // as a new file, less the umask
  bool replacing = false;
  if (::lstat(path.c_str(), &target) == 0) {
    if (!S_ISREG(target.st_mode))
      return std::string("not written: it is ") + KindOf(target.st_mode) + "; only a regular file is replaced";
    mode = target.st_mode & 0777;
    replacing = true;
  } else if (errno != ENOENT) {
    return Failed(errno);
  }

  std::string temp;
  const int fd = CreateBeside(directory, name, mode, temp);
  if (fd < 0) return Failed(errno);
  if (replacing) ::fchmod(fd, mode);  // the umask must not narrow what the file had
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    const int error = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return Failed(error);
  }
  errno = 0;
  bool ok = write(file);
  ok = std::fflush(file) == 0 && ok;
  int error = errno;
  ok = std::fclose(file) == 0 && ok;
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    if (error == 0) error = errno;
    ::unlink(temp.c_str());  // ours alone: the target was never touched
    return Failed(error);
  }
  return "";
}

std::string ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  return ReplaceFile(path, [&bytes](std::FILE* file) {
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  });
}

std::string CaptureScreen(Machine& machine, const std::string& path) {
  return ReplaceFile(path, machine.ShownTextCells());
}

}  // namespace pc
