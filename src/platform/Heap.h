// The program's heap: real allocations (so that the sanitizers see misuse)
// within a byte budget. Past the budget the program ends with run-time error
// 203. Blocks still allocated when the machine is reset or destroyed are
// released then.
#pragma once

#include <cstddef>
#include <unordered_map>

namespace pc {

class Heap {
 public:
  Heap() = default;
  ~Heap() { Reset(budget_); }
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;

  void Reset(std::size_t budget);
  void* Alloc(std::size_t bytes);  // RunTimeError 203 past the budget
  void Free(void* block, std::size_t bytes);  // RunTimeError 204 for a block it did not give out

  std::size_t Used() const { return used_; }
  std::size_t Budget() const { return budget_; }
  std::size_t Blocks() const { return blocks_.size(); }

 private:
  std::size_t budget_ = 0;
  std::size_t used_ = 0;
  std::unordered_map<void*, std::size_t> blocks_;
};

}  // namespace pc
