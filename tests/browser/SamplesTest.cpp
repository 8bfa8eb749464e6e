// The bundled samples: what the browser lists in samples/, and that each file
// keeps to the escape sequences the viewer understands.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "host/monitor/Capture.h"
#include "platform/Machine.h"
#include "shell/Shell.h"
#include "support/TempDir.h"
#include "support/VirtualPc.h"

namespace {

// The path is fixed at compile time, so the tests read the pieces from the source tree and can run
// from any working directory.
const std::filesystem::path Samples = std::filesystem::path(KESTREL_SOURCE_DIR) / "samples";
// Keep these in the order the browser lists them, because the first test compares the order too. A
// new sample that matches a mask must be added here, or that test fails.
const char* const Pieces[] = {"KESTREL.ANS", "KESTREL.NFO", "PALETTE.ANS", "SCROLLER.ANS", "SUNSET50.ANS"};

TEST(Samples, TheBrowserListsEveryPiece) {
  testing_support::TempDir captures;
  pc::MachineConfig config;
  config.Mounts = {{'C', Samples.string()}};
  config.StartDirectory = Samples.string();
  config.HostPathSet = true;
  pc::ScriptSettings script;
  // The wait lets the program draw its list before the screen is saved to a file; Esc then ends
  // it.
  script.Keys = "wait:2500 screen:" + (captures.Path() / "list").string() + " Esc";
  script.ScreenCapture = pc::CaptureScreen;
  testing_support::ScriptedMachine machine(config, script);
  ASSERT_EQ(machine.Run(KestrelMain), 0);
  const std::string screen = testing_support::ReadFile(captures.Path() / "list");
  // 50 rows of 80 cells, two bytes a cell.
  ASSERT_EQ(screen.size(), 8000u);
  std::vector<std::string> listed;
  for (int row = 30; row <= 48; ++row) {
    std::string name;
    for (int column = 3; column <= 14; ++column) name += screen[std::size_t(((row - 1) * 80 + column - 1) * 2)];
    // On a blank row the search finds nothing and returns npos, which plus one is 0, so the whole
    // name is erased and the row skipped.
    name.erase(name.find_last_not_of(' ') + 1);
    if (!name.empty()) listed.push_back(name);
  }
  std::vector<std::string> expected;
  for (const char* piece : Pieces) expected.push_back(piece);
  expected.push_back("[C:]");
  EXPECT_EQ(listed, expected);
}

TEST(Samples, UseOnlyTheSequencesTheViewerUnderstands) {
  const std::set<int> sgr = {0, 1, 5, 7, 30, 31, 32, 33, 34, 35, 36, 37, 40, 41, 42, 43, 44, 45, 46, 47};
  for (const char* piece : Pieces) {
    SCOPED_TRACE(piece);
    const std::string bytes = testing_support::ReadFile(Samples / piece);
    // Checking stops at the 1Ah; whatever follows it is not text to draw.
    const std::size_t end = bytes.find('\x1a');
    ASSERT_NE(end, std::string::npos) << "no 1Ah";
    for (std::size_t i = 0; i < end; ++i) {
      const auto b = uint8_t(bytes[i]);
      if (b == 27) {
        ASSERT_LT(i + 2, end);
        ASSERT_EQ(bytes[i + 1], '[') << "at " << i;
        std::size_t j = i + 2;
        std::vector<int> params;
        std::string digits;
        while (j < end && (std::isdigit(uint8_t(bytes[j])) || bytes[j] == ';')) {
          if (bytes[j] == ';') {
            // An empty parameter counts as 0, so ESC[;5m gives 0 and 5.
            params.push_back(digits.empty() ? 0 : std::stoi(digits));
            digits.clear();
          } else {
            digits += bytes[j];
          }
          ++j;
        }
        if (!digits.empty()) params.push_back(std::stoi(digits));
        ASSERT_LT(j, end);
        const char final = bytes[j];
        // This check is fatal because the scan goes on from the final byte.
        ASSERT_NE(std::string("ABCDHsuJKm").find(final), std::string::npos) << "final " << final << " at " << i;
        if (final == 'm') {
          for (int p : params) EXPECT_TRUE(sgr.count(p)) << "SGR " << p << " at " << i;
        }
        i = j;
      } else if (b == 13) {
        ASSERT_LT(i + 1, end);
        EXPECT_EQ(bytes[i + 1], '\n') << "a CR without LF at " << i;
        // Steps over the LF of the pair, which would otherwise be rejected below as a control
        // byte.
        ++i;
      } else {
        EXPECT_TRUE(b >= 32 && b != 127) << "control byte " << int(b) << " at " << i;  // a lone LF too
      }
    }
  }
}

}  // namespace
