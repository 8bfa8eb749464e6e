/*
 * Hands out memory under a byte budget, as single blocks or as pool rows, and ends the program
 * with a run-time error when the budget or the host runs out. Single blocks are recorded by
 * address and size, so that a wrong free is caught. One pool at a time has its free space and
 * recent charges in the cursor; PoolAllocFromBlocks parks that pool, finds room and loads the
 * cursor again. PoolFree parks a pool that is in the cursor before releasing it, and Reset drops
 * everything at once.
 */
#include "platform/Heap.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <string>

#include "platform/Platform.h"

namespace pc {

namespace {

constexpr uint32_t SlotBits = 16;
constexpr uint32_t SlotMask = (1u << SlotBits) - 1;

// With no machine running, a cursor that never has a row.
PoolCursor NoPools;

[[noreturn]] void Overflow(std::size_t bytes, std::size_t used, std::size_t budget) {
  RunTimeError(HeapOverflow, "heap overflow: " + std::to_string(bytes) + " bytes requested, " + std::to_string(used) +
                                 " of " + std::to_string(budget) + " in use");
}

[[noreturn]] void NoHostMemory(std::size_t bytes) {
  RunTimeError(HeapOverflow, "heap overflow: the host has no memory for " + std::to_string(bytes) + " bytes");
}

}  // namespace

PoolCursor* CurrentPools = &NoPools;

PoolCursor& Heap::NoCursor() { return NoPools; }

// stamp_ keeps counting across a reset; starting it again would let a handle from before the reset
// match a new pool in the same slot.
void Heap::Reset(std::size_t budget) {
  for (auto& [block, size] : blocks_) std::free(block);
  blocks_.clear();
  for (Pool& pool : pools_) ReleaseBlocks(pool);
  pools_.clear();
  freeSlots_.clear();
  cursor_ = PoolCursor{};
  cursor_.Budget = budget;
}

void* Heap::Alloc(std::size_t bytes) {
  // Subtracting avoids the wrap that Used + bytes could have: with a budget of 1000 and 900 used,
  // a request for 200 fails against the 100 left.
  if (bytes > cursor_.Budget - cursor_.Used) Overflow(bytes, cursor_.Used, cursor_.Budget);
  // malloc(0) may return null, which would pass for a host without memory.
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block == nullptr) NoHostMemory(bytes);
  blocks_.emplace(block, bytes);
  cursor_.Used += bytes;
  return block;
}

void Heap::Free(void* block, std::size_t bytes) {
  if (block == nullptr) return;
  const auto it = blocks_.find(block);
  if (it == blocks_.end()) RunTimeError(204, "invalid pointer operation: a block the heap did not give out was freed");
  if (it->second != bytes) {
    RunTimeError(204, "invalid pointer operation: a block of " + std::to_string(it->second) +
                          " bytes was freed as " + std::to_string(bytes));
  }
  cursor_.Used -= bytes;
  blocks_.erase(it);
  std::free(block);
}

// ---------------------------------------------------------------- pools

Heap::Pool& Heap::PoolOf(uint32_t handle) {
  const uint32_t slot = handle & SlotMask;
  // A free slot holds handle 0, so without the last test a handle of 0 would match a free slot 0.
  if (slot >= pools_.size() || pools_[slot].Handle != handle || handle == 0)
    RunTimeError(204, "invalid pointer operation: a pool the heap does not hold was used");
  return pools_[slot];
}

Heap::Pool& Heap::NewPool(uint32_t& handle) {
  uint32_t slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    if (pools_.size() > SlotMask) RunTimeError(HeapOverflow, "heap overflow: too many row pools");
    slot = uint32_t(pools_.size());
    pools_.emplace_back();
  }
  // Never 0: stamps run from 1.
  if (++stamp_ > SlotMask) stamp_ = 1;
  // Stamp 3 in slot 5 gives 0x30005.
  handle = (stamp_ << SlotBits) | slot;
  pools_[slot].Handle = handle;
  return pools_[slot];
}

void Heap::NewBlock(Pool& pool, std::size_t bytes) {
  ++pool.BlockCount;
  // The count already includes this block, so the first 8 are allocations of their own and an
  // ordinary ninth opens an arena, which yields 32 blocks of 64 KB.
  if (bytes <= PoolBlockBytes && pool.BlockCount > BlocksBeforeArenas) {
    if (pool.ArenaNext == pool.ArenaEnd) {
      auto* arena = static_cast<uint8_t*>(std::aligned_alloc(ArenaBytes, ArenaBytes));
      if (arena == nullptr) NoHostMemory(bytes);
      pool.Blocks.push_back({arena, ArenaBytes});
#if defined(MADV_HUGEPAGE)
      // Only a hint: without huge pages the arena is ordinary memory.
      (void)madvise(arena, ArenaBytes, MADV_HUGEPAGE);
#endif
      ASAN_POISON_MEMORY_REGION(arena, ArenaBytes);
      pool.ArenaNext = arena;
      pool.ArenaEnd = arena + ArenaBytes;
    }
    pool.Next = pool.ArenaNext;
    pool.End = pool.ArenaNext += PoolBlockBytes;
    return;
  }
  const std::size_t size = bytes > PoolBlockBytes ? bytes : PoolBlockBytes;
  auto* block = static_cast<uint8_t*>(std::malloc(size));
  if (block == nullptr) NoHostMemory(bytes);
  pool.Blocks.push_back({block, size});
  // What is not handed out stays out of bounds for the sanitizer.
  ASAN_POISON_MEMORY_REGION(block, size);
  pool.Next = block;
  pool.End = block + size;
}

void* Heap::PoolAllocFromBlocks(uint32_t& handle, std::size_t bytes) {
  Pool* made = handle != 0 ? &PoolOf(handle) : nullptr;
  if (bytes > cursor_.Budget - cursor_.Used) Overflow(bytes, cursor_.Used, cursor_.Budget);
  // Park has to come before pool.Next is read: this pool may be the cursor's, and its record is
  // stale until then.
  Park();
  Pool& pool = made != nullptr ? *made : NewPool(handle);
  const std::size_t size = PoolStep(bytes);
  if (std::size_t(pool.End - pool.Next) < size) NewBlock(pool, size);
  uint8_t* row = pool.Next;
  pool.Next += size;
  // Only the bytes asked for are opened; any padding up to the step stays poisoned and is not
  // charged either.
  ASAN_UNPOISON_MEMORY_REGION(row, bytes);
  pool.Charged += bytes;
  cursor_.Used += bytes;
  // The pool's next rows come from the cursor.
  cursor_.Pool = pool.Handle;
  cursor_.Next = pool.Next;
  cursor_.End = pool.End;
  return row;
}

void Heap::Park() {
  if (cursor_.Pool != 0) {
    Pool& pool = pools_[cursor_.Pool & SlotMask];
    pool.Next = cursor_.Next;
    pool.Charged += cursor_.Charged;
  }
  cursor_.Pool = 0;
  cursor_.Next = cursor_.End = nullptr;
  cursor_.Charged = 0;
}

void Heap::ReleaseBlocks(Pool& pool) {
  for (const Block& block : pool.Blocks) {
    ASAN_UNPOISON_MEMORY_REGION(block.Start, block.Size);
    std::free(block.Start);
  }
  // Clearing Handle makes PoolOf reject old copies of the handle.
  pool = Pool{};
}

void Heap::PoolFree(uint32_t& handle) {
  if (handle == 0) return;
  Pool& pool = PoolOf(handle);
  // Without Park, rows charged in the cursor would stay counted in Used, and the cursor would
  // point into freed memory.
  if (cursor_.Pool == handle) Park();
  cursor_.Used -= pool.Charged;
  ReleaseBlocks(pool);
  freeSlots_.push_back(handle & SlotMask);
  handle = 0;
}

std::size_t Heap::PoolBlocks() const {
  std::size_t n = 0;
  for (const Pool& pool : pools_) n += pool.BlockCount;
  return n;
}

}  // namespace pc
