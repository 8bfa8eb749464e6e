#include "launcher/Places.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace launcher {

namespace fs = std::filesystem;

std::optional<Place> FindPlace(const std::string& given, std::string& why) {
  const std::string quoted = Quoted(given);
  struct stat st {};
  if (given.empty() || ::stat(given.c_str(), &st) != 0) {
    why = quoted + ": " + std::strerror(given.empty() ? ENOENT : errno);
    return std::nullopt;
  }
  std::error_code error;
  Place place;
  if (S_ISDIR(st.st_mode)) {
    DIR* dir = ::opendir(given.c_str());
    if (dir == nullptr) {
      why = quoted + ": " + std::strerror(errno);
      return std::nullopt;
    }
    ::closedir(dir);
    place.Directory = fs::canonical(given, error).string();
  } else if (S_ISREG(st.st_mode)) {
    // Non-blocking, in case the file is swapped for a pipe meanwhile.
    const int fd = ::open(given.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      why = quoted + ": " + std::strerror(errno);
      return std::nullopt;
    }
    ::close(fd);
    place.Is = Place::Kind::File;
    const fs::path absolute = fs::absolute(given, error);
    place.Directory = fs::canonical(absolute.parent_path(), error).string();
    place.Name = absolute.filename().string();
  } else {
    why = quoted + " is neither a file nor a directory";
    return std::nullopt;
  }
  if (error) {
    why = quoted + ": " + error.message();
    return std::nullopt;
  }
  return place;
}

}  // namespace launcher
