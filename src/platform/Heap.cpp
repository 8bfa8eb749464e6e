#include "platform/Heap.h"

#include <cstdlib>
#include <string>

#include "platform/Platform.h"

namespace pc {

void Heap::Reset(std::size_t budget) {
  for (auto& [block, size] : blocks_) std::free(block);
  blocks_.clear();
  used_ = 0;
  budget_ = budget;
}

void* Heap::Alloc(std::size_t bytes) {
  if (bytes > budget_ - used_) {
    RunTimeError(HeapOverflow, "heap overflow: " + std::to_string(bytes) + " bytes requested, " +
                                   std::to_string(used_) + " of " + std::to_string(budget_) + " in use");
  }
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block == nullptr) {
    RunTimeError(HeapOverflow, "heap overflow: the host has no memory for " + std::to_string(bytes) + " bytes");
  }
  blocks_.emplace(block, bytes);
  used_ += bytes;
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
  used_ -= bytes;
  blocks_.erase(it);
  std::free(block);
}

}  // namespace pc
