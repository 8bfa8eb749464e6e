/*
 * Resolves one command-line argument to a Place: a directory, a file, an archive or the bytes of
 * standard input. FindPlace sends "-" to InputPlace and sorts anything else by its mode, asking
 * LooksLikeZip about regular files. On failure both return nullopt and put a message for the user
 * in why.
 */
#include "launcher/Places.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/FileKind.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

constexpr const char* InputName = "STDIN";

// All of standard input, which must not be a terminal: a picture typed
// there would keep the program waiting unseen.
std::optional<Place> InputPlace(std::string& why) {
  if (::isatty(STDIN_FILENO)) {
    why = "'-' reads the picture from standard input, which is a terminal; give it a file or a pipe";
    return std::nullopt;
  }
  Place place;
  place.Is = Place::Kind::File;
  place.FromInput = true;
  place.Name = InputName;
  std::error_code error;
  place.Directory = fs::canonical(fs::current_path(error), error).string();
  if (error) {
    why = "'-': the current directory: " + error.message();
    return std::nullopt;
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // A signal may interrupt the read before any data came; that is no error, so it is tried
    // again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      why = std::string("standard input: ") + std::strerror(errno);
      return std::nullopt;
    }
    if (got == 0) break;
    // Tested before appending, so bytes never grows past the limit, and input of exactly
    // MaxInputBytes is accepted.
    if (bytes.size() + std::size_t(got) > MaxInputBytes) {
      why = "standard input holds more than " + std::to_string(MaxInputBytes >> 20) +
            "M; give so large a picture as a file";
      return std::nullopt;
    }
    bytes.append(buffer, std::size_t(got));
  }
  place.Bytes = std::make_shared<const std::string>(std::move(bytes));
  return place;
}

}  // namespace

std::optional<Place> FindPlace(const std::string& given, std::string& why) {
  if (given == "-") return InputPlace(why);
  const std::string quoted = Quoted(given);
  struct stat st {};
  // An empty name skips stat, so errno would be stale; ENOENT is used in its place.
  if (given.empty() || ::stat(given.c_str(), &st) != 0) {
    why = quoted + ": " + std::strerror(given.empty() ? ENOENT : errno);
    return std::nullopt;
  }
  std::error_code error;
  Place place;
  if (S_ISDIR(st.st_mode)) {
    // Opened and closed at once, just to find out now whether the directory can be read.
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
    char start[4] = {};
    ssize_t got = 0;
    // A failed read counts as no bytes, which leaves the decision to the name.
    do got = ::read(fd, start, sizeof start); while (got < 0 && errno == EINTR);
    ::close(fd);
    // A bare name like "a.ans" has an empty parent path, which canonical would refuse, so it is
    // made absolute first.
    const fs::path absolute = fs::absolute(given, error);
    // Only the parent is resolved: a symbolic link to a file keeps its own name and directory.
    place.Directory = fs::canonical(absolute.parent_path(), error).string();
    place.Name = absolute.filename().string();
    place.Is = LooksLikeZip(place.Name, std::string_view(start, got > 0 ? std::size_t(got) : 0)) ? Place::Kind::Archive
                                                                                                 : Place::Kind::File;
  } else {
    why = quoted + " is " + pc::FileKind(st.st_mode) + ", neither a file nor a directory";
    return std::nullopt;
  }
  if (error) {
    why = quoted + ": " + error.message();
    return std::nullopt;
  }
  return place;
}

bool LooksLikeZip(const std::string& name, std::string_view start) {
  // A local file header, or the end record that is all of an empty archive.
  if (start == std::string_view("PK\x03\x04", 4) || start == std::string_view("PK\x05\x06", 4)) return true;
  if (name.size() < 4) return false;
  std::string extension = name.substr(name.size() - 4);
  // tolower is undefined for negative values, which a plain char above 127 can be, hence the cast.
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".zip";
}

}  // namespace launcher
