// PNG captures: valid files at the picture's native size.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Machine.h"
#include "platform/Platform.h"
#include "support/MonitorFixture.h"
#include "support/ScriptedMachine.h"
#include "support/TempDir.h"

namespace {

TEST(Png, WritesAPictureThatReadsBackDotForDot) {
  testing_support::TempDir dir;
  // The colours differ in every channel, and 0x123456 has three unequal bytes, so swapped channels
  // or rows would not read back equal.
  pc::Picture picture{3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x000000}};
  const auto path = dir.Path() / "small.png";
  ASSERT_TRUE(pc::WritePng(path.string(), picture));
  pc::Picture back;
  ASSERT_TRUE(monitor_test::ReadPng(path, back));
  EXPECT_EQ(back.Width, 3);
  EXPECT_EQ(back.Height, 2);
  EXPECT_EQ(back.Pixels, picture.Pixels);
}

TEST(Png, RefusesWhatItCannotWrite) {
  testing_support::TempDir dir;
  pc::Picture picture{2, 2, {1, 2, 3, 4}};
  EXPECT_FALSE(pc::WritePng((dir.Path() / "no-such-dir" / "x.png").string(), picture));
  const auto empty = dir.Path() / "empty.png";
  EXPECT_FALSE(pc::WritePng(empty.string(), pc::Picture{}));
  // 4 by 4 needs 16 pixels and only 3 are given.
  pc::Picture torn{4, 4, {1, 2, 3}};  // fewer pixels than its size says
  EXPECT_FALSE(pc::WritePng(empty.string(), torn));
  // Both refused pictures were aimed at this one path, so a single check shows that neither left a
  // file behind.
  EXPECT_FALSE(std::filesystem::exists(empty));
}

TEST(Png, CaptureOfABootedMachineIsItsTextScreenAt720x400) {
  testing_support::TempDir dir;
  pc::Machine machine;
  machine.Boot();
  const auto path = dir.Path() / "boot.png";
  // CapturePng reports failure as text; an empty string means the file was written.
  ASSERT_EQ(pc::CapturePng(machine, path.string()), "");
  pc::Picture back;
  ASSERT_TRUE(monitor_test::ReadPng(path, back));
  EXPECT_EQ(back.Width, 720);
  EXPECT_EQ(back.Height, 400);
  // Composed afresh after the capture, so nothing may run the machine in between or the two could
  // differ.
  EXPECT_EQ(back.Pixels, pc::ComposePicture(machine.Display()).Pixels);
  // The boot screen has a prompt on it: not one flat colour.
  int lit = 0;
  for (uint32_t p : back.Pixels) lit += p != back.Pixels[0];
  EXPECT_GT(lit, 100);
}

TEST(Png, CaptureOfADoubledGraphicsModeHasTheModesOwnSize) {
  testing_support::TempDir dir;
  pc::Machine machine;
  machine.Boot();
  Registers r;
  // AH 00h sets the video mode, AL 13h picks 320x200 in 256 colours.
  r.AX = 0x0013;
  Int10(r);
  WriteVideoByte(320 * 3, 9);  // one pixel on line 3 of the mode
  const auto path = dir.Path() / "mode13.png";
  ASSERT_EQ(pc::CapturePng(machine, path.string()), "");
  pc::Picture back;
  ASSERT_TRUE(monitor_test::ReadPng(path, back));
  EXPECT_EQ(back.Width, 320);
  EXPECT_EQ(back.Height, 200);
  const pc::Picture shown = pc::ComposePicture(machine.Display());
  ASSERT_EQ(shown.Height, 400);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(back.Pixels[std::size_t(y * 320 + x)], shown.Pixels[std::size_t(2 * y * 320 + x)]) << x << "," << y;
    }
  }
  // The written pixel differs from an untouched one, so two blank pictures cannot pass.
  EXPECT_NE(back.Pixels[3 * 320], back.Pixels[0]);
}

// The program draws nothing itself; the capture has to come from the key script.
void IdleTwice() {
  Idle();
  Idle();
}

TEST(Png, AKeyScriptCaptureWritesTheMonitorsPicture) {
  testing_support::TempDir dir;
  const auto path = dir.Path() / "script.png";
  pc::ScriptSettings script;
  script.Keys = "png:" + path.string();
  script.StopWhenScriptEnds = false;
  // The script reaches the capture code only through this pointer.
  script.PngCapture = pc::CapturePng;
  testing_support::ScriptedMachine machine(pc::MachineConfig{}, script);
  EXPECT_EQ(machine.Run(IdleTwice), 0);
  pc::Picture back;
  ASSERT_TRUE(monitor_test::ReadPng(path, back));
  EXPECT_EQ(back.Width, 720);
  EXPECT_EQ(back.Height, 400);
}

}  // namespace
