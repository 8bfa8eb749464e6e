// The DAC burst, the two red fades and the retrace wait, on a booted machine.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/Machine.h"
#include "platform/Platform.h"
#include "screen/Palette.h"
#include "screen/VgaPorts.h"

namespace {

// Every 768-byte burst to the DAC data port, and whether each ran as it should.
struct BurstProbe : pc::Probe {
  pc::Machine& M;
  std::vector<std::vector<uint8_t>> Bursts;
  // Runs parallel to Bursts: the frame in which the burst of the same index was completed.
  std::vector<uint64_t> BurstFrames;
  std::vector<uint8_t> Current;
  // The two verdicts start at the passing value and change once, on the first violation. With no
  // burst at all they still pass, so a test has to check the number of bursts as well.
  bool InRetraceAtBurst = true;
  bool InterruptsOnDuringBurst = false;
  bool IndexReset = false;
  // The retrace bit as the program last read it from the status port, so a burst sent without
  // looking first counts as wrong.
  bool LastStatusInRetrace = false;
  // The machine keeps a pointer to the probe, so the destructor takes it out again. The probe must
  // not outlive the machine.
  explicit BurstProbe(pc::Machine& m) : M(m) { M.SetProbe(this); }
  ~BurstProbe() override { M.SetProbe(nullptr); }
  void OnPortRead(uint16_t port, uint8_t value) override {
    if (port == 0x3DA) LastStatusInRetrace = (value & 8) != 0;
  }
  void OnPortWrite(uint16_t port, uint8_t value) override {
    // Writing the DAC index starts a new burst and drops an unfinished one. Only index 0 is
    // accepted as the start of a whole palette.
    if (port == 0x3C8) {
      IndexReset = value == 0;
      Current.clear();
    }
    if (port != 0x3C9) return;
    // Only the first byte of a burst has to fall in a retrace; the rest may run on past it.
    if (Current.empty() && (!LastStatusInRetrace || !IndexReset)) InRetraceAtBurst = false;
    if (M.InterruptsEnabled()) InterruptsOnDuringBurst = true;
    Current.push_back(value);
    // 256 entries of three bytes. Clearing IndexReset afterwards makes the next burst set the
    // index again.
    if (Current.size() == 768) {
      Bursts.push_back(Current);
      BurstFrames.push_back(M.Frames());
      Current.clear();
      IndexReset = false;
    }
  }
};

class PaletteTest : public testing::Test {
 protected:
  pc::Machine Machine;
  void SetUp() override {
    Machine.Boot();
    // The palettes are globals shared by the tests of this process, so they have to be reset for
    // each test.
    ResetPalettes();
  }
  static void SetEntry(uint8_t* palette, int entry, uint8_t r, uint8_t g, uint8_t b) {
    palette[entry * 3] = r;
    palette[entry * 3 + 1] = g;
    palette[entry * 3 + 2] = b;
  }
};

TEST_F(PaletteTest, FirstFadeToRedRisesFromBlackToPureRed) {
  BurstProbe probe(Machine);
  const uint64_t start = Machine.Frames();
  FadeToRed();
  // A DAC component runs from 0 to 63 and a step changes it by one, so 63 steps cover the longest
  // way.
  ASSERT_EQ(probe.Bursts.size(), 63u);
  for (int step = 0; step < 63; ++step)
    for (int i = 0; i < 768; i += 3) {
      ASSERT_EQ(probe.Bursts[std::size_t(step)][std::size_t(i)], step + 1) << step << " " << i;
      ASSERT_EQ(probe.Bursts[std::size_t(step)][std::size_t(i) + 1], 0);
      ASSERT_EQ(probe.Bursts[std::size_t(step)][std::size_t(i) + 2], 0);
    }
  for (int i = 0; i < 768; i += 3) ASSERT_EQ(Machine.Dac()[i], 63);
  EXPECT_TRUE(probe.InRetraceAtBurst);
  EXPECT_FALSE(probe.InterruptsOnDuringBurst);
  EXPECT_TRUE(Machine.InterruptsEnabled());
  // One step a frame.
  for (std::size_t i = 1; i < probe.BurstFrames.size(); ++i) EXPECT_EQ(probe.BurstFrames[i], probe.BurstFrames[i - 1] + 1);
  // The fade may begin anywhere in a frame, so one frame more than the 63 steps is allowed.
  EXPECT_GE(Machine.Frames() - start, 63u);
  EXPECT_LE(Machine.Frames() - start, 64u);
}

TEST_F(PaletteTest, FadeToSavedEndsOnTheSavedPaletteByteForByte) {
  // Values stay within 0 to 63 and differ between the components. Entry 10, for example, is red
  // 10, green 70 % 64 = 6 and blue 53.
  for (int e = 0; e < 256; ++e) SetEntry(SavedPalette, e, uint8_t(e % 64), uint8_t((e * 7) % 64), uint8_t(63 - e % 64));
  // Done before the probe is installed, so that only the bursts of the second fade are counted.
  FadeToRed();
  BurstProbe probe(Machine);
  FadeToSaved();
  ASSERT_EQ(probe.Bursts.size(), 63u);
  EXPECT_EQ(std::memcmp(WorkingPalette, SavedPalette, 768), 0);
  EXPECT_EQ(std::memcmp(Machine.Dac(), SavedPalette, 768), 0);
  EXPECT_EQ(std::memcmp(probe.Bursts.back().data(), SavedPalette, 768), 0);
  // Red only falls, green and blue only rise, one step at a time.
  for (std::size_t s = 1; s < probe.Bursts.size(); ++s)
    for (int i = 0; i < 768; ++i) {
      const int before = probe.Bursts[s - 1][std::size_t(i)], now = probe.Bursts[s][std::size_t(i)];
      if (i % 3 == 0) ASSERT_TRUE(now == before || now == before - 1) << s << " " << i;
      else ASSERT_TRUE(now == before || now == before + 1) << s << " " << i;
    }
}

TEST_F(PaletteTest, EntriesAtTheirTargetStayPut) {
  SetEntry(WorkingPalette, 5, 63, 0, 0);   // already red
  SetEntry(WorkingPalette, 6, 10, 20, 30);
  BurstProbe probe(Machine);
  FadeToRed();
  for (const auto& burst : probe.Bursts) {
    EXPECT_EQ(burst[15], 63);
    EXPECT_EQ(burst[16], 0);
    EXPECT_EQ(burst[17], 0);
  }
  // Entry 6 starts at 10, 20, 30. After one step red has risen to 11 while green and blue have
  // fallen to 19 and 29.
  EXPECT_EQ(probe.Bursts[0][18], 11);
  EXPECT_EQ(probe.Bursts[0][19], 19);
  EXPECT_EQ(probe.Bursts[0][20], 29);

  // Entry 7 equals its saved entry; entry 8's red is already below the saved
  // red and stays there while green and blue climb.
  SetEntry(SavedPalette, 7, 30, 40, 50);
  SetEntry(WorkingPalette, 7, 30, 40, 50);
  SetEntry(SavedPalette, 8, 40, 20, 20);
  SetEntry(WorkingPalette, 8, 20, 0, 0);
  probe.Bursts.clear();
  FadeToSaved();
  ASSERT_EQ(probe.Bursts.size(), 63u);
  for (const auto& burst : probe.Bursts) {
    EXPECT_EQ(burst[21], 30);
    EXPECT_EQ(burst[22], 40);
    EXPECT_EQ(burst[23], 50);
    // This fade only lowers red. Entry 8 starts at red 20, below its saved 40, and so keeps 20 to
    // the end.
    EXPECT_EQ(burst[24], 20);
  }
  EXPECT_EQ(WorkingPalette[25], 20);
  EXPECT_EQ(WorkingPalette[26], 20);
}

TEST_F(PaletteTest, WriteDacStartsInARetraceAlreadyUnderWay) {
  while (!(InPort(0x3DA) & 8)) Idle();
  const uint64_t frame = Machine.Frames();
  BurstProbe probe(Machine);
  uint8_t palette[768];
  for (int i = 0; i < 768; ++i) palette[i] = uint8_t(i % 64);
  WriteDac(palette);
  ASSERT_EQ(probe.Bursts.size(), 1u);
  // The burst falls in the frame of the retrace found above: WriteDac uses a retrace that is
  // already running and does not wait for the next one.
  EXPECT_EQ(probe.BurstFrames[0], frame);
  EXPECT_EQ(std::memcmp(Machine.Dac(), palette, 768), 0);
}

TEST_F(PaletteTest, WaitVerticalRetraceReturnsAtTheStartOfTheNextRetrace) {
  // Called inside a retrace, the wait must let that one pass first; called outside, it takes the
  // coming one. Both ways end exactly one frame later.
  for (bool insideFirst : {true, false}) {
    if (insideFirst) {
      while (!(InPort(0x3DA) & 8)) Idle();
    } else {
      while (InPort(0x3DA) & 8) Idle();
    }
    const uint64_t frame = Machine.Frames();
    WaitVerticalRetrace();
    EXPECT_EQ(Machine.Frames(), frame + 1) << insideFirst;
    EXPECT_TRUE(InPort(0x3DA) & 8);
  }
}

}  // namespace
