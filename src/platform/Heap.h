// The program's heap: real allocations (so that the sanitizers see misuse)
// within a byte budget. Past the budget the program ends with run-time error
// 203. Blocks still allocated when the machine is reset or destroyed are
// released then.
//
// Besides single blocks it keeps pools: the rows of one list, carved in turn
// from host blocks of PoolBlockBytes. Each row is charged to the budget as an
// allocation of its own would be, so the budget runs out at the same row;
// the host sees one allocation and no bookkeeping per 64 KB. A pool is given
// back whole. Past its first blocks a pool carves its blocks from arenas of
// ArenaBytes, aligned so that the host can back them with huge pages: a
// large list then costs a page fault per 2 MB, not one per 4 KB.
//
// The budget and the rest of the newest pool block live in a PoolCursor, so
// that the program takes a row of that pool inline (platform/PoolCursor.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/PoolCursor.h"

namespace pc {

class Heap {
 public:
  static constexpr std::size_t PoolBlockBytes = 64 * 1024;
  static constexpr std::size_t ArenaBytes = 2 * 1024 * 1024;
  // Blocks of a pool that are allocations of their own, before its arenas:
  // a short list does not take a whole arena.
  static constexpr std::size_t BlocksBeforeArenas = 8;

  Heap() = default;
  ~Heap() { Reset(cursor_.Budget); }
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;

  void Reset(std::size_t budget);
  void* Alloc(std::size_t bytes);  // RunTimeError 203 past the budget
  void Free(void* block, std::size_t bytes);  // RunTimeError 204 for a block it did not give out

  // pool: 0 for a pool not yet made (the first allocation makes it), else
  // what an earlier call left there. 203 past the budget, as Alloc; 204 for
  // a pool this heap does not hold.
  void* PoolAlloc(uint32_t& pool, std::size_t bytes) {
    if (void* row = cursor_.TakeRow(pool, bytes)) return row;
    return PoolAllocFromBlocks(pool, bytes);
  }
  // The same for a row the cursor does not have.
  void* PoolAllocFromBlocks(uint32_t& pool, std::size_t bytes);
  // Every allocation of the pool at once; pool becomes 0. Nothing for 0.
  void PoolFree(uint32_t& pool);
  // What a pool allocation of this size takes of its host block.
  static constexpr std::size_t PoolStep(std::size_t bytes) { return PoolRowStep(bytes); }

  std::size_t Used() const { return cursor_.Used; }
  std::size_t Budget() const { return cursor_.Budget; }
  PoolCursor& Cursor() { return cursor_; }
  // Where CurrentPools points while no machine runs: it never has a row.
  static PoolCursor& NoCursor();
  std::size_t PoolBlocks() const;  // blocks (a larger row's own among them) held by all pools

 private:
  struct Block {
    uint8_t* Start;
    std::size_t Size;
  };
  struct Pool {
    uint32_t Handle = 0;  // 0 while the slot is free
    std::vector<Block> Blocks;  // host allocations: blocks and arenas
    uint8_t* Next = nullptr;    // the free part of the newest block (the cursor's while it is there)
    uint8_t* End = nullptr;
    uint8_t* ArenaNext = nullptr;  // the part of the newest arena not yet carved
    uint8_t* ArenaEnd = nullptr;
    std::size_t BlockCount = 0;
    std::size_t Charged = 0;  // and the cursor's Charged while it is there
  };

  Pool& PoolOf(uint32_t handle);
  Pool& NewPool(uint32_t& handle);
  void NewBlock(Pool& pool, std::size_t bytes);
  void ReleaseBlocks(Pool& pool);
  // The cursor's pool back in its record; the cursor then holds none.
  void Park();

  PoolCursor cursor_;
  std::unordered_map<void*, std::size_t> blocks_;
  std::vector<Pool> pools_;
  std::vector<uint32_t> freeSlots_;
  // A handle is a slot and a stamp that counts every pool made (1 to 65535,
  // then round again), so that a handle kept past the end of its pool, or
  // of a boot, is not taken for the next pool of the slot.
  uint32_t stamp_ = 0;
};

}  // namespace pc
