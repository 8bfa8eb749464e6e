#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfxview/GraphicsView.h"
#include "gfxview/ViewerSupport.h"
#include "platform/Machine.h"
#include "shell/Shell.h"
#include "support/ScriptedMachine.h"
#include "support/TempDir.h"
#include "vga/Vga.h"

namespace {

// The whole program: what the screen, the DAC and the viewer held as each
// key was read.
class KeyMoments : public pc::Probe {
 public:
  struct Moment {
    uint8_t Code;
    bool Graphics;
    std::vector<uint8_t> Text, Dac;
    uint8_t ViewerMode, ViewerSize;
  };
  explicit KeyMoments(pc::Machine& m) : machine_(m) { m.SetProbe(this); }
  ~KeyMoments() override { machine_.SetProbe(nullptr); }
  void OnKeyRead(uint8_t code) override {
    if (code == 0 || code == 0xE0) return;
    Moments.push_back({code, machine_.InGraphicsMode(),
                       std::vector<uint8_t>(machine_.TextMemory(), machine_.TextMemory() + 8000),
                       std::vector<uint8_t>(machine_.Dac(), machine_.Dac() + 768), GraphicsViewer.ModeIndex,
                       GraphicsViewer.CellSize});
  }
  std::vector<Moment> Moments;

 private:
  pc::Machine& machine_;
};

TEST(GraphicsViewerLaunch, EnterOnAFileInEachGraphicsModeViewsItAndComesBack) {
  struct Case {
    uint8_t Mode;
    int F2, F3;  // presses from the start settings (mode 8, cell size 4)
  };
  const Case cases[] = {{0, 2, 0}, {1, 3, 1}, {2, 4, 2}, {4, 5, 3}, {6, 6, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Mode));
    testing_support::TempDir dir;
    dir.Write("PIC.ANS", gfx_testing::BlockRows(300));
    std::string keys;
    for (int i = 0; i < c.F2; ++i) keys += "F2 ";
    for (int i = 0; i < c.F3; ++i) keys += "F3 ";
    keys += "Enter wait:30000 PgUp Esc wait:5000 Esc";  // PIC.ANS is the first entry
    pc::MachineConfig config;
    // A drive of its own: the aliases of /tmp's other test directories change as they come and go.
    config.Mounts = {{'D', dir.Str()}};
    config.StartDirectory = dir.Str();
    testing_support::ScriptedMachine machine(config, keys);
    KeyMoments moments(machine);
    ASSERT_EQ(machine.Run(KestrelMain), 0) << machine.LastEnd().Message;

    const auto& m = moments.Moments;
    ASSERT_GE(m.size(), 5u);
    const auto& enter = m[m.size() - 4];
    const auto& inViewer = m[m.size() - 3];
    const auto& back = m.back();
    ASSERT_EQ(enter.Code, 13);
    EXPECT_FALSE(enter.Graphics);
    EXPECT_TRUE(inViewer.Graphics);
    EXPECT_EQ(inViewer.ViewerMode, c.Mode);
    EXPECT_EQ(inViewer.ViewerSize, (4 + c.F3) % 5);
    EXPECT_EQ(back.Code, 27);
    EXPECT_FALSE(back.Graphics);
    EXPECT_EQ(back.Text, enter.Text) << "the main screen changed";
    EXPECT_EQ(back.Dac, enter.Dac) << "the palette did not come back";
  }
}

}  // namespace
