// How a run ends, the heap budget, memory, random numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/Heap.h"
#include "platform/Machine.h"
#include "platform/Platform.h"
#include "support/VirtualPc.h"

namespace {

using testing_support::HeadlessConfig;
using testing_support::TempDir;

class Run : public ::testing::Test {
 protected:
  pc::MachineConfig Config(std::size_t heap = 256u << 20) {
    pc::MachineConfig c = HeadlessConfig(dir);
    c.HeapBytes = heap;
    return c;
  }
  TempDir dir;
};

TEST_F(Run, ReturningOrExitingGivesTheExitCode) {
  pc::Machine m(Config());
  EXPECT_EQ(m.Run([] {}), 0);
  EXPECT_EQ(m.LastEnd().Message, "");
  EXPECT_EQ(m.Run([] { DosExit(42); }), 42);
  EXPECT_EQ(m.LastEnd().ExitCode, 42);
}

TEST_F(Run, RunTimeErrorEndsAtOnceWithItsCodeAndAPlainLine) {
  pc::Machine m(Config());
  static bool after = false;
  after = false;
  EXPECT_EQ(m.Run([] {
    RunTimeError(2, "file not found: C:\\X.ANS");
    after = true;
  }),
            2);
  EXPECT_FALSE(after);
  EXPECT_EQ(m.LastEnd().Message, "Runtime error 2\nfile not found: C:\\X.ANS");
}

TEST_F(Run, AnExceptionOfTheMachineIsAnInternalError) {
  pc::Machine m(Config());
  EXPECT_EQ(m.Run([] { throw std::runtime_error("boom"); }), 70);
  EXPECT_EQ(m.LastEnd().Message, "internal error: boom");
}

TEST_F(Run, FrontEndIsStartedAndStoppedAndSeesEveryFrame) {
  struct Recorder : pc::FrontEnd {
    int Starts = 0, Stops = 0, Presents = 0, Polls = 0;
    int StopCode = -1;
    void Start(pc::Machine&) override { ++Starts; }
    void Present(pc::Machine&) override { ++Presents; }
    void PollInput(pc::Machine&) override { ++Polls; }
    void Stop(pc::Machine&, const pc::ProgramEnd& end) override {
      ++Stops;
      StopCode = end.ExitCode;
    }
  } front;
  pc::Machine m(Config());
  m.SetFrontEnd(&front);
  EXPECT_EQ(m.Run([] {
    for (int i = 0; i < 10; ++i) testing_support::WaitRetraceStart();
    Idle();  // a frame is shown when its retrace is over
    // The key test looks at the host only now and then.
    for (int i = 0; i < 4096 * 3; ++i) (void)KeyWaiting();
    RunTimeError(203, "heap overflow");
  }),
            203);
  EXPECT_EQ(front.Starts, 1);
  EXPECT_EQ(front.Stops, 1);
  EXPECT_EQ(front.StopCode, 203);
  EXPECT_EQ(front.Presents, 10);
  EXPECT_EQ(uint64_t(front.Presents), m.Frames());
  EXPECT_GE(front.Polls, 3);
  EXPECT_LE(front.Polls, 3 + 40);
}

TEST_F(Run, HeapBudgetOverflowIsRunTimeError203) {
  pc::Machine m(Config(100000));
  EXPECT_EQ(m.Run([] {
    void* a = HeapAlloc(64512);
    HeapFree(a, 64512);
    // Freed bytes are there again.
    void* b = HeapAlloc(64512);
    (void)b;
    (void)HeapAlloc(64512);
  }),
            203);
  EXPECT_EQ(m.LastEnd().ExitCode, 203);
  EXPECT_EQ(m.LastEnd().Message.rfind("Runtime error 203\nheap overflow", 0), 0u) << m.LastEnd().Message;
  EXPECT_EQ(m.HeapUsed(), 64512u);
  EXPECT_EQ(m.HeapBudget(), 100000u);
}

TEST_F(Run, HeapCountsWhatIsInUse) {
  pc::Machine m(Config(1000));
  m.Boot();
  struct Node {
    Node* Next;
    int Value;
  };
  std::vector<Node*> nodes;
  while (m.HeapUsed() + sizeof(Node) <= 1000) nodes.push_back(HeapNew<Node>());
  EXPECT_EQ(m.HeapUsed(), nodes.size() * sizeof(Node));
  EXPECT_EQ(nodes[0]->Value, 0);
  for (Node* n : nodes) HeapDelete(n);
  EXPECT_EQ(m.HeapUsed(), 0u);
  EXPECT_THROW(HeapAlloc(1001), pc::ProgramEnd);
}

TEST_F(Run, TheLastByteOfTheBudgetCanBeHadAndNotOneMore) {
  pc::Machine m(Config(1000));
  m.Boot();
  void* most = HeapAlloc(600);
  void* rest = HeapAlloc(400);  // exactly what is left
  EXPECT_EQ(m.HeapUsed(), 1000u);
  EXPECT_THROW(HeapAlloc(1), pc::ProgramEnd);
  HeapFree(rest, 400);
  EXPECT_THROW(HeapAlloc(401), pc::ProgramEnd);
  rest = HeapAlloc(400);
  EXPECT_EQ(m.HeapUsed(), 1000u);
  HeapFree(rest, 400);
  HeapFree(most, 600);
  EXPECT_EQ(m.Run([] { (void)HeapAlloc(1000); }), 0);
  EXPECT_EQ(m.Run([] { (void)HeapAlloc(1001); }), 203);
}

TEST_F(Run, FreeingAForeignBlockOrTheWrongSizeIsRunTimeError204) {
  pc::Machine m(Config());
  EXPECT_EQ(m.Run([] {
    void* p = HeapAlloc(16);
    HeapFree(p, 8);
  }),
            204);
  static int local;
  EXPECT_EQ(m.Run([] { HeapFree(&local, sizeof local); }), 204);
}

// ---- row pools

struct Row176 {
  Row176* Next = nullptr;
  uint8_t Cells[168] = {};
};

TEST_F(Run, PoolRowsAreChargedOneByOneAndShareTheBudgetWithBlocks) {
  // Room for the block and 5 rows, and 100 bytes more: not a sixth row.
  static constexpr std::size_t Budget = 1000 + 5 * sizeof(Row176) + 100;
  pc::Machine m(Config(Budget));
  static int rows;
  rows = 0;
  EXPECT_EQ(m.Run([] {
    (void)HeapAlloc(1000);
    HeapPool pool;
    for (;;) {
      Row176* row = PoolNew<Row176>(pool);
      EXPECT_EQ(row->Cells[167], 0);
      ++rows;
    }
  }),
            203);
  EXPECT_EQ(rows, 5);
  EXPECT_EQ(m.LastEnd().Message, "Runtime error 203\nheap overflow: 176 bytes requested, 1880 of 1980 in use");
  EXPECT_EQ(m.HeapUsed(), 1000 + 5 * sizeof(Row176));
}

TEST_F(Run, FreeingAPoolGivesBackEveryRow) {
  pc::Machine m(Config(1u << 20));
  m.Boot();
  HeapPool a, b;
  std::vector<Row176*> rows;
  for (int i = 0; i < 1000; ++i) rows.push_back(PoolNew<Row176>(i % 2 ? a : b));
  EXPECT_EQ(m.HeapUsed(), 1000 * sizeof(Row176));
  // Every row apart from the others, aligned as malloc would align it.
  std::vector<Row176*> sorted = rows;
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t i = 0; i + 1 < sorted.size(); ++i) EXPECT_GE(sorted[i + 1] - sorted[i], 1);
  for (Row176* row : rows) EXPECT_EQ(reinterpret_cast<uintptr_t>(row) % alignof(std::max_align_t), 0u);
  PoolFree(a);
  EXPECT_EQ(a.Handle, 0u);
  EXPECT_EQ(m.HeapUsed(), 500 * sizeof(Row176));
  PoolFree(b);
  PoolFree(b);  // an empty pool: nothing
  EXPECT_EQ(m.HeapUsed(), 0u);
  // The budget is whole again.
  for (int i = 0; i < int((1u << 20) / sizeof(Row176)); ++i) (void)PoolNew<Row176>(a);
  PoolFree(a);
}

namespace turns {

constexpr std::size_t Budget = 3000 * sizeof(Row176) + 5000;
std::vector<std::pair<Row176*, uint8_t>> rows;  // every row taken, with its mark

void Take(HeapPool& pool, int count, uint8_t mark) {
  for (int i = 0; i < count; ++i) {
    Row176* row = PoolNew<Row176>(pool);
    EXPECT_EQ(row->Next, nullptr);
    EXPECT_EQ(row->Cells[0], 0);
    std::memset(row->Cells, mark, sizeof row->Cells);
    rows.push_back({row, mark});
  }
}

void Program() {
  HeapPool a, b;
  Take(a, 700, 1);
  void* block = HeapAlloc(5000);
  Take(b, 400, 2);
  Take(a, 500, 3);
  HeapFree(block, 5000);
  Take(b, 300, 4);
  EXPECT_EQ(pc::Machine::Current().HeapUsed(), 1900 * sizeof(Row176));
  for (const auto& [row, mark] : rows) {
    ASSERT_EQ(row->Cells[0], mark);
    ASSERT_EQ(row->Cells[167], mark);
  }
  PoolFree(a);
  EXPECT_EQ(pc::Machine::Current().HeapUsed(), 700 * sizeof(Row176));
  // The rest of the budget to the row: b's next rows, the block again, and
  // then not one row more, of either pool.
  Take(b, 2300, 5);
  (void)HeapAlloc(5000);
  EXPECT_EQ(pc::Machine::Current().HeapUsed(), Budget);
  Take(a, 1, 6);
}

}  // namespace turns

TEST_F(Run, PoolsTakenInTurnsWithBlocksBetweenKeepEveryRowAndEveryByteCharged) {
  // Long stretches of each pool, so that most rows come without the heap's
  // bookkeeping, a block taken and given back between them, and the budget
  // still exact to the row.
  pc::Machine m(Config(turns::Budget));
  turns::rows.clear();
  EXPECT_EQ(m.Run(turns::Program), 203);
  EXPECT_EQ(turns::rows.size(), 1900u + 2300u);
  EXPECT_EQ(m.HeapUsed(), turns::Budget);
}

TEST(HeapPools, RowsComeFromSixtyFourKilobyteBlocks) {
  pc::Heap heap;
  heap.Reset(256u << 20);
  uint32_t pool = 0;
  const std::size_t perBlock = pc::Heap::PoolBlockBytes / pc::Heap::PoolStep(176);  // 372 unsanitized
  for (std::size_t i = 0; i < 3 * perBlock; ++i) (void)heap.PoolAlloc(pool, 176);
  EXPECT_EQ(heap.PoolBlocks(), 3u);
  (void)heap.PoolAlloc(pool, 176);
  EXPECT_EQ(heap.PoolBlocks(), 4u);
  // A row larger than a block has a block of its own size.
  (void)heap.PoolAlloc(pool, 100000);
  EXPECT_EQ(heap.PoolBlocks(), 5u);
  EXPECT_EQ(heap.Used(), (3 * perBlock + 1) * 176 + 100000);
  heap.PoolFree(pool);
  EXPECT_EQ(heap.PoolBlocks(), 0u);
  EXPECT_EQ(heap.Used(), 0u);
}

TEST(HeapPools, ALongPoolCarvesItsBlocksFromArenas) {
  pc::Heap heap;
  heap.Reset(256u << 20);
  uint32_t pool = 0;
  const std::size_t perBlock = pc::Heap::PoolBlockBytes / pc::Heap::PoolStep(176);
  const std::size_t perArena = pc::Heap::ArenaBytes / pc::Heap::PoolBlockBytes;
  // Past the blocks of their own, through one whole arena and into a second.
  const std::size_t blocks = pc::Heap::BlocksBeforeArenas + perArena + 2;
  std::vector<uint8_t*> rows;
  for (std::size_t i = 0; i < blocks * perBlock; ++i) {
    auto* row = static_cast<uint8_t*>(heap.PoolAlloc(pool, 176));
    std::memset(row, int(i), 176);  // every byte of every row is the pool's
    rows.push_back(row);
  }
  EXPECT_EQ(heap.PoolBlocks(), blocks);
  EXPECT_EQ(heap.Used(), blocks * perBlock * 176);
  // No row overlaps another: each still holds what was written to it.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i][0], uint8_t(i)) << i;
    ASSERT_EQ(rows[i][175], uint8_t(i)) << i;
  }
  // The first arena's rows lie in one aligned arena.
  const uint8_t* first = rows[pc::Heap::BlocksBeforeArenas * perBlock];
  EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % pc::Heap::ArenaBytes, 0u);
  heap.PoolFree(pool);
  EXPECT_EQ(heap.PoolBlocks(), 0u);
  EXPECT_EQ(heap.Used(), 0u);
}

// A handle is never 0 ("no pool yet"), not even once the stamps have gone
// round: a pool made, used twice and freed, again and again in one slot.
TEST(HeapPools, PoolsMadePastEveryStampStillHoldTheirRows) {
  pc::Heap heap;
  heap.Reset(256u << 20);
  for (uint32_t made = 1; made <= 65535u * 2 + 2; ++made) {
    uint32_t pool = 0;
    (void)heap.PoolAlloc(pool, 16);
    ASSERT_NE(pool, 0u) << "pool " << made;
    const uint32_t handle = pool;
    (void)heap.PoolAllocFromBlocks(pool, 16);
    ASSERT_EQ(pool, handle) << "pool " << made;
    ASSERT_EQ(heap.PoolBlocks(), 1u) << "pool " << made;
    heap.PoolFree(pool);
    ASSERT_EQ(heap.Used(), 0u) << "pool " << made;
  }
}

TEST_F(Run, APoolUsedAfterItsEndIsRunTimeError204) {
  pc::Machine m(Config());
  // Freed, then used again: the slot may hold a newer pool by now.
  EXPECT_EQ(m.Run([] {
    HeapPool pool;
    (void)PoolAlloc(pool, 16);
    HeapPool stale = pool;
    PoolFree(pool);
    HeapPool newer;
    (void)PoolAlloc(newer, 16);
    (void)PoolAlloc(stale, 16);
  }),
            204);
  // One kept from an earlier boot.
  static HeapPool kept;
  m.Boot();
  (void)PoolAlloc(kept, 16);
  EXPECT_EQ(m.Run([] {
    HeapPool fresh;
    (void)PoolAlloc(fresh, 16);
    PoolFree(kept);
  }),
            204);
}

TEST_F(Run, BiosDataAndTextMemoryAreRealMemory) {
  pc::Machine m(Config());
  m.Boot();
  EXPECT_EQ(*RealPointer(0x0040, 0x0049), 3);
  EXPECT_EQ(RealPointer(0x0000, 0x0449), RealPointer(0x0040, 0x0049));
  EXPECT_EQ(RealPointer(0xB800, 0), m.TextMemory());
  EXPECT_EQ(RealPointer(0xB000, 0x8000), RealPointer(0xB800, 0));
  uint32_t ticks = 0;
  std::memcpy(&ticks, RealPointer(0x40, 0x6C), 4);
  EXPECT_EQ(ticks, m.BiosTicks());
  EXPECT_EQ(m.Run([] { (void)RealPointer(0xA000, 0); }), 216);
  EXPECT_NE(m.LastEnd().Message.find("A000:0000"), std::string::npos);
}

TEST_F(Run, RandomNumbersStartFromSeedZeroAtEveryBoot) {
  pc::Machine m(Config());
  for (int boot = 0; boot < 2; ++boot) {
    m.Boot();
    EXPECT_EQ(RandomNext(), 1u);
    EXPECT_EQ(RandomNext(), 134775814u);
    EXPECT_EQ(RandomNext(), 3698175007u);
    EXPECT_EQ(RandomNext(), 870078620u);
  }
}

TEST_F(Run, ABootResetsTheMachine) {
  pc::Machine m(Config());
  m.Boot();
  (void)HeapAlloc(100);
  SetTextMode(TextMode80x50);
  m.PushKey('a', 0);
  DosSetVector(8, nullptr);
  for (int i = 0; i < 100; ++i) Idle();
  m.Boot();
  EXPECT_EQ(m.Now(), 0);
  EXPECT_EQ(m.Frames(), 0u);
  EXPECT_EQ(m.HeapUsed(), 0u);
  EXPECT_EQ(GetTextMode(), TextMode80x25);
  EXPECT_TRUE(m.KeyBufferEmpty());
  EXPECT_EQ(pc::Machine::Current().BiosTicks(), 0u);
  testing_support::IdleFor(m, 1000000000);
  EXPECT_GE(m.BiosTicks(), 18u) << "the BIOS timer handler is back";
}

}  // namespace
