// What the fuzz targets that load a file share: a booted virtual PC whose
// drive D: is a temporary directory of the run's own, made once and kept
// for every input, and the way an invariant fails.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/Machine.h"
#include "support/TempDir.h"

namespace fuzz_support {

// The directory outlives the machine: members go in reverse order.
struct Drive {
  testing_support::TempDir Directory;
  std::unique_ptr<pc::Machine> Machine;

  Drive() {
    pc::MachineConfig config;
    config.Mounts = {{'D', Directory.Str()}};
    config.StartDirectory = Directory.Str();
    Machine = std::make_unique<pc::Machine>(config);
    Machine->Boot();
  }
};

inline Drive& TheDrive() {
  static Drive drive;
  return drive;
}

[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "invariant broken: %s\n", what.c_str());
  std::abort();
}

}  // namespace fuzz_support
