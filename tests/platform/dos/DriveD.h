// The fixture of the DOS device's and the DOS services' tests: a temporary
// directory as drive D:, where the machine starts unless told otherwise;
// C: stays "/".
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/Machine.h"
#include "support/TempDir.h"

namespace testing_support {

class DriveDTest : public ::testing::Test {
 protected:
  pc::MachineConfig Config(const std::string& start = "") const {
    pc::MachineConfig config;
    config.Mounts = {{'D', Dir.Str()}};
    config.StartDirectory = start.empty() ? Dir.Str() : start;
    config.HostPathSet = true;
    return config;
  }
  TempDir Dir;
};

}  // namespace testing_support
