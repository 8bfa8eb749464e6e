// The part of the heap that a pool row is taken from without a call: the
// budget, and the free rest of the block that the heap carved its newest row
// from. The program reaches it inline (Platform.h's PoolAlloc); whatever does
// not fit there (another pool, a new block, the budget run out, a handle the
// heap does not hold) goes to the heap, which answers it as before.
#pragma once

#include <cstddef>
#include <cstdint>

#include <sanitizer/asan_interface.h>

namespace pc {

// As malloc aligns: rows hold pointers, and may hold anything else.
inline constexpr std::size_t PoolAlign = alignof(std::max_align_t);

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTREL_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KESTREL_ASAN 1
#endif
// Under the sanitizer a poisoned gap after each row, so that a row overrun
// is caught as it would be between separate allocations.
#if defined(KESTREL_ASAN)
inline constexpr std::size_t PoolGap = 16;
#else
inline constexpr std::size_t PoolGap = 0;
#endif

// What a pool row of this size takes of its block.
constexpr std::size_t PoolRowStep(std::size_t bytes) {
  return (bytes == 0 ? PoolAlign : (bytes + PoolAlign - 1) & ~(PoolAlign - 1)) + PoolGap;
}

struct PoolCursor {
  std::size_t Used = 0;  // of the budget, by blocks and pool rows alike
  std::size_t Budget = 0;
  // The pool whose block Next..End is the rest of; 0, with Next == End, when
  // there is none (no row taken yet, that pool freed, a reset).
  uint32_t Pool = 0;
  uint8_t* Next = nullptr;
  uint8_t* End = nullptr;
  std::size_t Charged = 0;  // to Pool since it came here; the heap keeps the rest

  // A row of pool, charged to the budget; null when the heap must see to it.
  void* TakeRow(uint32_t pool, std::size_t bytes) {
    const std::size_t step = PoolRowStep(bytes);
    if (pool != Pool || bytes > Budget - Used || step > std::size_t(End - Next)) return nullptr;
    uint8_t* row = Next;
    Next = row + step;
    Used += bytes;
    Charged += bytes;
    ASAN_UNPOISON_MEMORY_REGION(row, bytes);
    return row;
  }
};

// The cursor of the running machine's heap; while none runs, one that
// never has a row, so that the call reaches the heap and fails there.
extern PoolCursor* CurrentPools;

}  // namespace pc
