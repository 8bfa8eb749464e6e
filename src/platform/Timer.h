// The system timer, channel 0 of the 8253/8254 as the BIOS programs it:
// IRQ 0 every 65536 input clocks of 1193182 Hz (about 18.2 a second).
#pragma once

#include <cstdint>

namespace pc {

class Timer {
 public:
  static constexpr int64_t InputHz = 1193182;
  static constexpr int64_t Divisor = 65536;

  // Machine time of tick number n (the first tick is n = 1).
  static int64_t TickTime(uint64_t n);

  void Reset(int64_t now);
  int64_t NextTick() const { return nextTick_; }
  // True when a tick is due at now; then schedules the next one.
  bool Advance(int64_t now);
  // After the clock jumped (real clock resynchronised): the next tick after now.
  void Resynchronise(int64_t now);

 private:
  uint64_t count_ = 0;  // ticks since boot
  int64_t base_ = 0;
  int64_t nextTick_ = 0;
};

}  // namespace pc
