// The BIOS keyboard buffer and the key services.
#include <gtest/gtest.h>

#include "platform/Machine.h"
#include "platform/Platform.h"
#include "support/VirtualPc.h"

namespace {

using testing_support::HeadlessConfig;
using testing_support::RecordingProbe;
using testing_support::TempDir;

class Keys : public ::testing::Test {
 protected:
  void SetUp() override { machine.Boot(); }
  TempDir dir;
  pc::Machine machine{HeadlessConfig(dir)};
};

TEST_F(Keys, ExtendedKeysReadAsAPrefixThenTheScanCode) {
  RecordingProbe probe;
  machine.SetProbe(&probe);
  EXPECT_FALSE(KeyWaiting());
  // One key press, but two reads: first 0, then the scan code. In between, KeyWaiting() must stay
  // true although the buffer has nothing more from this key.
  machine.PushExtendedKey(0x48);
  machine.PushKey('a', 0x1E);
  // A character code of E0h with a scan code is split the same way, with E0h in place of the 0.
  machine.PushKey(0xE0, 0x50);
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKey(), 0x00);
  EXPECT_TRUE(KeyWaiting()) << "the scan code still waits";
  EXPECT_EQ(ReadKey(), 0x48);
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ReadKey(), 0xE0);
  EXPECT_EQ(ReadKey(), 0x50);
  EXPECT_FALSE(KeyWaiting());
  EXPECT_TRUE(machine.KeyBufferEmpty());
  // The probe sees the bytes as ReadKey() hands them out, five for three keys.
  EXPECT_EQ(probe.KeysRead, (std::vector<uint8_t>{0x00, 0x48, 'a', 0xE0, 0x50}));
}

TEST_F(Keys, BufferHoldsFifteenKeysInOrder) {
  // The ring has 16 places and keeps one free to tell full from empty. Of the 20 keys A to T, the
  // last five are dropped and the older ones stay.
  for (int i = 0; i < 20; ++i) machine.PushKey(uint8_t('A' + i), 0);
  std::string read;
  while (KeyWaiting()) read += char(ReadKey());
  EXPECT_EQ(read, "ABCDEFGHIJKLMNO");
  // The ring wraps around.
  for (int round = 0; round < 3; ++round) {
    // Three rounds of ten make 30 keys, more than the ring has places, so the order must survive
    // the wrap.
    for (int i = 0; i < 10; ++i) machine.PushKey(uint8_t('a' + i), 0);
    read.clear();
    while (KeyWaiting()) read += char(ReadKey());
    EXPECT_EQ(read, "abcdefghij");
  }
}

TEST_F(Keys, ReadKeyWaitsInIdleUntilAKeyComes) {
  struct TypeLater : pc::Probe {
    pc::Machine* M = nullptr;
    int Idles = 0;
    // Runs while ReadKey() waits. The key comes from inside the wait, at the 50th call, as nothing
    // else could end it in a single thread.
    void OnIdle() override {
      if (++Idles == 50) M->PushKey('z', 0x2C);
    }
  } typist;
  typist.M = &machine;
  machine.SetProbe(&typist);
  EXPECT_EQ(ReadKey(), 'z');
  EXPECT_EQ(typist.Idles, 50);
  EXPECT_GT(machine.Now(), 0);
}

TEST_F(Keys, KeyWaitingNeverMovesTheClock) {
  const int64_t t = machine.Now();
  // Polling takes no machine time, so a loop that does nothing but ask KeyWaiting() would see the
  // clock stand still.
  for (int i = 0; i < 100000; ++i) ASSERT_FALSE(KeyWaiting());
  EXPECT_EQ(machine.Now(), t);
}

TEST_F(Keys, AQuitRequestTypesEscWheneverTheKeyboardIsEmpty) {
  machine.PushKey('q', 0x10);
  machine.RequestQuit();
  EXPECT_EQ(ReadKey(), 'q');
  // Keys already typed come first. Three reads show that the request is not used up by the first
  // Esc.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadKey(), 0x1B);
}

}  // namespace
