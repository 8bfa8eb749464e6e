#include "host/monitor/Capture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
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

// The new file while it is being written, for the signals that end the
// process: the handler may only unlink a path made beforehand. Armed and
// disarmed with those signals blocked, so that it never names a file that
// is not ours.
constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
char PendingPath[PATH_MAX + 64];
volatile sig_atomic_t PendingArmed = 0;
volatile sig_atomic_t PendingLost = 0;  // removed, and the process went on
struct sigaction PreviousActions[NSIG];

void OnEndingSignal(int signal, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  const struct sigaction& previous = PreviousActions[signal];
  const bool takesInfo = (previous.sa_flags & SA_SIGINFO) != 0;
  if (!takesInfo && previous.sa_handler == SIG_IGN) return;
  if (PendingArmed) {
    ::unlink(PendingPath);
    PendingArmed = 0;
    PendingLost = 1;
  }
  if (!takesInfo && previous.sa_handler == SIG_DFL) {
    // Ends the process as the signal would have, once this handler returns.
    ::sigaction(signal, &previous, nullptr);
    ::raise(signal);
  } else if (takesInfo) {
    previous.sa_sigaction(signal, info, context);
  } else {
    previous.sa_handler(signal);
  }
  errno = savedErrno;
}

sigset_t EndingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : EndingSignals) sigaddset(&set, s);
  return set;
}

// While it lives, the ending signals remove the new file before they do
// what they did before; so do an error and an exception.
class PendingFile {
 public:
  PendingFile() {
    struct sigaction sa{};
    sa.sa_sigaction = OnEndingSignal;
    sa.sa_mask = EndingSet();
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    for (int s : EndingSignals) ::sigaction(s, &sa, &PreviousActions[s]);
    PendingLost = 0;
  }
  ~PendingFile() {
    if (file_ != nullptr) std::fclose(file_);
    Remove();
    for (int s : EndingSignals) ::sigaction(s, &PreviousActions[s], nullptr);
  }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Creates it, armed; -1 with errno when it cannot be made.
  int Create(const std::string& directory, const std::string& name, mode_t mode) {
    const Blocked blocked;
    const int fd = CreateBeside(directory, name, mode, path_);
    if (fd >= 0 && path_.size() < sizeof PendingPath) {
      std::memcpy(PendingPath, path_.c_str(), path_.size() + 1);
      PendingArmed = 1;
    }
    return fd;
  }
  void Adopt(std::FILE* file) { file_ = file; }
  // Closes it; false when the last of it could not be written.
  bool Close() {
    std::FILE* file = file_;
    file_ = nullptr;
    return std::fclose(file) == 0;
  }
  // Gives it the target's name; errno when not.
  bool Rename(const std::string& target) {
    const Blocked blocked;
    if (PendingLost || ::rename(path_.c_str(), target.c_str()) != 0) return false;
    PendingArmed = 0;
    path_.clear();
    return true;
  }
  bool Lost() const { return PendingLost != 0; }

 private:
  struct Blocked {
    Blocked() {
      const sigset_t set = EndingSet();
      ::sigprocmask(SIG_BLOCK, &set, &old);
    }
    ~Blocked() { ::sigprocmask(SIG_SETMASK, &old, nullptr); }
    sigset_t old;
  };
  void Remove() {
    if (path_.empty()) return;
    const Blocked blocked;
    const int savedErrno = errno;
    if (!PendingLost) ::unlink(path_.c_str());  // ours alone: the target was never touched
    PendingArmed = 0;
    path_.clear();
    errno = savedErrno;
  }

  std::string path_;
  std::FILE* file_ = nullptr;
};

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

  PendingFile pending;
  const int fd = pending.Create(directory, name, mode);
  if (fd < 0) return Failed(errno);
  if (replacing) ::fchmod(fd, mode);  // the umask must not narrow what the file had
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    const int error = errno;
    ::close(fd);
    return Failed(error);
  }
  pending.Adopt(file);
  errno = 0;
  bool ok = write(file);
  ok = std::fflush(file) == 0 && ok;
  int error = errno;
  ok = pending.Close() && ok;
  if (ok && !pending.Rename(path)) ok = false;
  if (!ok) {
    if (pending.Lost()) return "cannot write: interrupted";
    if (error == 0) error = errno;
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
