/*
 * Computes each tick from a fixed base and a running count instead of adding a rounded period, so
 * rounding errors do not build up.
 */
#include "platform/Timer.h"

namespace pc {

int64_t Timer::TickTime(uint64_t n) {
  // In 64 bits the product would overflow after about 281,000 ticks, some 4.3 hours.
  __extension__ using Wide = unsigned __int128;
  return int64_t(Wide(n) * Divisor * 1000000000u / InputHz);
}

void Timer::Reset(int64_t now) {
  count_ = 0;
  base_ = now;
  nextTick_ = base_ + TickTime(1);
}

bool Timer::Advance(int64_t now) {
  if (now < nextTick_) return false;
  ++count_;
  nextTick_ = base_ + TickTime(count_ + 1);
  return true;
}

void Timer::Resynchronise(int64_t now) {
  count_ = 0;
  base_ = now;
  nextTick_ = base_ + TickTime(1);
}

}  // namespace pc
