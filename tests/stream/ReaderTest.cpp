// The reader's blocks and end, keys during loading, pacing and the tick wait.
#include <string>
#include <vector>

#include "StreamFixture.h"

namespace stream_tests {
namespace {

std::string Pattern(std::size_t size) {
  std::string s(size, '\0');
  // i * 7 repeats every 256 bytes, and 64512 is a multiple of 256, so alone it would give the same
  // bytes in every block and hide a block read twice. i / 251 shifts it: byte 0 is 0, byte 64512
  // is 257 & 0xFF = 1.
  for (std::size_t i = 0; i < size; ++i) s[i] = char((i * 7 + i / 251) & 0xFF);
  return s;
}

class ReaderTest : public StreamFixture {};

TEST_F(ReaderTest, BlockEdgesHandOutEveryByteOnce) {
  Boot();
  for (const std::size_t size : {0u, 1u, 64511u, 64512u, 64513u, 2u * 64512u + 5u}) {
    SCOPED_TRACE(size);
    const std::string bytes = Pattern(size);
    Dir.Write("B.BIN", bytes);
    OpenStream(Reader, "B.BIN", 0, ModelReader);
    EXPECT_EQ(Reader.FileSize, int32_t(size));
    std::string got;
    // The end is tested before each read, so the empty file asks for no byte at all.
    while (!AllConsumed(Reader)) {
      got += char(NextByte(Reader));
      // The position must return to 0 together with the byte that completes the block, not at the
      // next read.
      if (Reader.Consumed == BlockSize) {
        EXPECT_EQ(Reader.BlockPosition, 0);
      }
    }
    EXPECT_EQ(got.size(), size);
    // EXPECT_EQ would print both strings on failure, up to 129029 bytes each.
    EXPECT_TRUE(got == bytes);
    EXPECT_EQ(Reader.BlockPosition, size % BlockSize);
    // Reading exactly to the end does not set the flag; it takes one more read.
    EXPECT_FALSE(Reader.PastEnd);
    CloseStream(Reader);
  }
}

TEST_F(ReaderTest, PastTheEndNeverReadsAndSetsTheFlag) {
  Boot();
  Dir.Write("S.ANS", "xy");
  OpenStream(Reader, "S.ANS", 0, ModelViewer);
  EXPECT_EQ(NextByte(Reader), 'x');
  EXPECT_EQ(NextByte(Reader), 'y');
  EXPECT_FALSE(Reader.PastEnd);
  EXPECT_EQ(NextByte(Reader), PastEndByte);
  EXPECT_EQ(NextByte(Reader), PastEndByte);
  EXPECT_TRUE(Reader.PastEnd);
  // Four reads, but the two past the end leave both counts at the file's size.
  EXPECT_EQ(Reader.Consumed, 2);
  EXPECT_EQ(Reader.BlockPosition, 2);
  CloseStream(Reader);
}

TEST_F(ReaderTest, OpenStartsEveryCount) {
  Boot();
  Dir.Write("ABCDEFGH.ANS", "hello");
  // Leftovers from an imagined earlier stream, which opening has to overwrite.
  Reader.Consumed = 99;
  Reader.PacingCounter = 7;
  Reader.StopRequested = true;
  Reader.PastEnd = true;
  OpenStream(Reader, "ABCDEFGH.ANSXYZ", 9600, ModelViewer);  // cut to 12 before opening
  EXPECT_EQ(Reader.FileName.Str(), "ABCDEFGH.ANS");
  EXPECT_EQ(Reader.FileSize, 5);
  EXPECT_EQ(Reader.Consumed, 0);
  EXPECT_EQ(Reader.PacingCounter, 0);
  // 9600 / 144 is 66.7, cut to 66; the waits in the table of speeds fit the same ratio.
  EXPECT_EQ(Reader.PacingThreshold, 66);
  EXPECT_FALSE(Reader.StopRequested);
  EXPECT_FALSE(Reader.PastEnd);
  EXPECT_EQ(NextByte(Reader), 'h');
  CloseStream(Reader);
  EXPECT_EQ(Reader.Buffer, nullptr);
}

TEST_F(ReaderTest, BufferComesFromTheHeapAndGoesBack) {
  pc::Machine& m = Boot();
  Dir.Write("H.ANS", "abc");
  const std::size_t before = m.HeapUsed();
  OpenStream(Reader, "H.ANS", 0, ModelViewer);
  // At least a block more, since the heap may add room of its own; after closing, the use must
  // match exactly.
  EXPECT_GE(m.HeapUsed(), before + BlockSize);
  CloseStream(Reader);
  EXPECT_EQ(m.HeapUsed(), before);
}

// Run takes a plain function, so this has a reader of its own instead of the fixture's.
void OpenMissingFile() {
  StreamReader reader;
  OpenStream(reader, "NOPE.ANS", 0, ModelViewer);
}

TEST_F(ReaderTest, MissingFileIsRunTimeError2) {
  pc::MachineConfig config;
  // The mounted test directory is also where the program starts, so the bare file name is looked
  // up there.
  config.Mounts = {{'D', Dir.Str()}};
  config.StartDirectory = Dir.Str();
  pc::Machine m(config);
  EXPECT_EQ(m.Run(OpenMissingFile), 2);
  EXPECT_NE(m.LastEnd().Message.find("Runtime error 2"), std::string::npos);
}

TEST_F(ReaderTest, SequenceAcrossABlockEdge) {
  // The ESC is the last byte of the first block; its sequence comes from the next.
  const std::string bytes = std::string(BlockSize - 1, 'a') + "\x1b[1;31mX";
  const auto t = Load(bytes);
  // With blocks of 64512 bytes, 64511 % 80 + 1 = 32. The sequence takes no cell, so "X" directly
  // follows the last "a".
  const std::size_t column = (BlockSize - 1) % 80 + 1;
  EXPECT_EQ(t->Rows[t->Current].Cells[column - 1], (GridCell{'X', 12, 0, false}));
  EXPECT_EQ(Reader.Consumed, int32_t(bytes.size()));
}

TEST_F(ReaderTest, SequencesStraddlingTheBlockEdge) {
  // Every split of the sequence between the two blocks, the final byte last
  // in the first block and the ESC first in the second included.
  const std::string sequence = "\x1b[0;1;32mX";
  // The sequence is 10 bytes long with its "X". The first round keeps all of it and "Y" in the
  // first block; the last puts the ESC at the start of the second.
  for (std::size_t escAt = BlockSize - sequence.size() - 1; escAt <= BlockSize; ++escAt) {
    SCOPED_TRACE(escAt);
    const std::string bytes = std::string(escAt, 'a') + sequence + "Y";
    const auto t = Load(bytes, 50);
    // For blocks of 64512 bytes this runs from 22 to 33, so "X" and "Y" are always in the same
    // row.
    const std::size_t column = escAt % 80 + 1;
    const GridCell* row = t->Rows[t->Current].Cells.data();
    EXPECT_EQ(row[column - 1], (GridCell{'X', 10, 0, false}));
    EXPECT_EQ(row[column], (GridCell{'Y', 10, 0, false}));
    EXPECT_EQ(Reader.Consumed, int32_t(bytes.size()));
  }
}

// ---- keys during loading

TEST_F(ReaderTest, EscFinishesTheByteWithItsLineEndThenStops) {
  pc::Machine& m = Boot();
  GridTarget t;
  t.OnPutCell = [&m](uint8_t column, uint8_t) {
    // The hook's column counts from 0, so this presses Esc while the 80th cell is being put.
    if (column == 79) m.PushKey(27, 1);
  };
  LoadInto(t, std::string(80, 'a') + "zzz");
  EXPECT_EQ(t.Text(1), std::string(80, 'a'));
  // The line end that belongs to the full row is carried out before the key takes effect.
  EXPECT_EQ(t.NewLines, 1);
  EXPECT_EQ(t.CurrentScreenRow(), 2);
  EXPECT_EQ(t.Text(2), "");
  EXPECT_EQ(Reader.Consumed, 81);  // the first "z" was taken, not shown
  EXPECT_TRUE(Reader.StopRequested);
}

TEST_F(ReaderTest, OtherKeysAreSwallowedWhole) {
  pc::Machine& m = Boot();
  m.PushExtendedKey(72);  // Up: 0, then 72 ("H")
  m.PushKey(0xE0, 80);    // grey Down: E0h, then 80
  m.PushKey('x', 45);
  GridTarget t;
  LoadInto(t, "abc");
  EXPECT_EQ(t.Text(1), "abc");
  EXPECT_FALSE(Reader.StopRequested);
  // Three keys against three bytes: none may be left for whoever reads the keyboard next.
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(ReaderTest, ExtendedKeyOfOnePassLeavesNothingBehind) {
  pc::Machine& m = Boot();
  m.PushExtendedKey(72);
  GridTarget t;
  LoadInto(t, "a");  // one pass: both bytes of the key must go in it
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(ReaderTest, ExtendedCodeOf27StopsLikeEsc) {
  pc::Machine& m = Boot();
  m.PushKey(0, 27);
  GridTarget t;
  LoadInto(t, "abc");
  // The second byte of an extended key is compared with 27 as well. The first "a" is still shown
  // before the load stops.
  EXPECT_EQ(t.Text(1), "a");
  EXPECT_TRUE(Reader.StopRequested);
}

// ---- pacing

struct PacingCase {
  uint16_t Bps;
  // CaseName prints any value other than 0 as Reader.
  uint8_t Model;
  std::size_t Bytes;
  // Whole thresholds reached, the remainder dropped: at 38400 it is 266 bytes, 4000 / 266 = 15
  // with 10 left over.
  uint32_t Waits;
};
std::string CaseName(const PacingCase& c) {
  // Waits is not part of the name, so two rows may not differ in it alone.
  return std::to_string(c.Bps) + "Bps" + (c.Model ? "Reader" : "Viewer") + std::to_string(c.Bytes) + "Bytes";
}
void PrintTo(const PacingCase& c, std::ostream* os) { *os << CaseName(c); }

class Pacing : public StreamFixture, public ::testing::WithParamInterface<PacingCase> {};

// Covers both sides of a threshold: at 57600 it is 400 bytes, so 4000 bytes wait 10 times and 399
// not once. A speed of 0 never waits, nor does ModelReader at any speed listed.
TEST_P(Pacing, OneTickWaitPerThresholdOfBytes) {
  const PacingCase& c = GetParam();
  pc::Machine& m = Boot();
  GridTarget t;
  std::string bytes;
  // Lines of 49 letters and an LF stay clear of column 80, so the only line ends are bytes of the
  // file.
  for (std::size_t i = 0; i < c.Bytes; ++i) bytes += (i % 50 == 49) ? '\n' : 'a';
  const uint32_t ticks = m.BiosTicks();
  LoadInto(t, bytes, c.Bps, c.Model);
  // Each wait runs to the next tick, and no time passes between waits.
  EXPECT_EQ(m.BiosTicks() - ticks, c.Waits);
}

INSTANTIATE_TEST_SUITE_P(Speeds, Pacing,
                         ::testing::Values(PacingCase{300, ModelViewer, 4000, 2000},
                                           PacingCase{2400, ModelViewer, 4000, 250},
                                           PacingCase{38400, ModelViewer, 4000, 15},
                                           PacingCase{28800, ModelViewer, 20000, 100},
                                           PacingCase{57600, ModelViewer, 4000, 10},
                                           PacingCase{57600, ModelViewer, 399, 0},
                                           PacingCase{0, ModelViewer, 4000, 0},
                                           PacingCase{300, ModelReader, 4000, 0},
                                           PacingCase{57600, ModelReader, 4000, 0}),
                         [](const ::testing::TestParamInfo<PacingCase>& info) { return CaseName(info.param); });

TEST_F(ReaderTest, ASequenceWaitsOnceAPassUntilItsBytesArePaid) {
  pc::Machine& m = Boot();
  GridTarget t;
  const uint32_t ticks = m.BiosTicks();
  // 300 BPS, 2 bytes a tick: the 5-byte sequence leaves 3 after its wait,
  // so "a" and "b" each wait once more.
  LoadInto(t, "\x1b[31mab", 300, ModelViewer);
  EXPECT_EQ(m.BiosTicks() - ticks, 3u);
  // The count runs 5 - 2 = 3 for the sequence, 3 + 1 - 2 = 2 for "a" and 2 + 1 - 2 = 1 for "b".
  // What is left is carried, not cleared.
  EXPECT_EQ(Reader.PacingCounter, 1);
}

// ---- the tick wait

class VectorProbe : public pc::Probe {
 public:
  explicit VectorProbe(pc::Machine& m) : machine(m) {}
  // Interrupt 8 is the timer's. Reading its vector during the tick shows who is hooked at that
  // moment, which cannot be seen before or after the wait.
  void OnTimerTick() override { Vectors.push_back(machine.InterruptVector(8)); }
  std::vector<void*> Vectors;

 private:
  pc::Machine& machine;
};

TEST_F(ReaderTest, WaitTickHooksTheTimerOnlyForItsWait) {
  pc::Machine& m = Boot();
  VectorProbe probe(m);
  m.SetProbe(&probe);
  void* const original = m.InterruptVector(8);
  // Repeated to show that each wait hooks and unhooks afresh.
  for (int i = 0; i < 3; ++i) {
    const uint32_t ticks = m.BiosTicks();
    probe.Vectors.clear();
    WaitTick();
    EXPECT_EQ(m.InterruptVector(8), original);
    EXPECT_EQ(m.BiosTicks() - ticks, 1u);  // chained: the BIOS still counts it
    EXPECT_GE(TickFlag, 1);
    // ASSERT, because the next line reads element 0.
    ASSERT_EQ(probe.Vectors.size(), 1u);
    EXPECT_NE(probe.Vectors[0], original);
  }
  // The probe is a local, so the machine must let go of it before it is destroyed.
  m.SetProbe(nullptr);
}

}  // namespace
}  // namespace stream_tests
