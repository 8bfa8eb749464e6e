// A booted virtual PC with a temporary directory as drive D:, the current
// directory, so that the stream reads real files through DOS.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/Machine.h"
#include "stream/LoadingLoop.h"
#include "support/GridTarget.h"
#include "support/TempDir.h"

namespace stream_tests {

using testing_support::GridCell;
using testing_support::GridTarget;

class StreamFixture : public ::testing::Test {
 protected:
  testing_support::TempDir Dir;
  std::unique_ptr<pc::Machine> Machine;

  pc::Machine& Boot() {
    pc::MachineConfig config;
    config.Mounts = {{'D', Dir.Str()}};
    config.StartDirectory = Dir.Str();
    Machine = std::make_unique<pc::Machine>(config);
    Machine->Boot();
    return *Machine;
  }

  // Runs the bytes through the loading loop into a fresh target, as a viewer
  // does: open, loop, close.
  std::unique_ptr<GridTarget> Load(std::string_view bytes, int windowRows = 50, bool graphicsRules = false,
                                   bool brightBackgrounds = false) {
    auto target = std::make_unique<GridTarget>(windowRows, graphicsRules);
    target->BrightBackgrounds = brightBackgrounds;
    LoadInto(*target, bytes);
    return target;
  }

  void LoadInto(GridTarget& target, std::string_view bytes, uint16_t bps = 0, uint8_t model = ModelViewer) {
    Dir.Write("T.ANS", bytes);
    if (!Machine) Boot();
    OpenStream(Reader, "T.ANS", bps, model);
    RunLoadingLoop(target, Reader);
    EXPECT_LE(Reader.Consumed, Reader.FileSize);
    CloseStream(Reader);
    EXPECT_EQ(target.Fault, "");
  }

  StreamReader Reader;
};

}  // namespace stream_tests
