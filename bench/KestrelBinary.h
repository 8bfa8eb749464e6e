// The kestrel binary of the benchmark's own build tree, for the benchmarks
// that run it from outside (in a pseudo-terminal or as a child process).
#pragma once

#include <unistd.h>

#include <climits>
#include <string>

namespace bench_binary {

inline const char* KestrelBinaryPath() {
  static std::string path = [] {
    char self[PATH_MAX] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string p(self, n > 0 ? std::size_t(n) : 0);
    return p.substr(0, p.rfind('/') + 1) + "kestrel";
  }();
  return path.c_str();
}

}  // namespace bench_binary

#define KESTREL_BINARY bench_binary::KestrelBinaryPath()
