/*
 * Reads and sleeps on the host's monotonic clock, and ties machine time to it: Reset stores the
 * host time of boot, from which later deadlines and elapsed times are measured.
 */
#include "platform/Clock.h"

#include <cerrno>
#include <ctime>

namespace pc {
namespace {

class SystemClock final : public HostClock {
 public:
  int64_t Now() override { return Clock::HostMonotonic(); }
  void SleepUntil(int64_t deadline) override {
    timespec ts{};
    ts.tv_sec = time_t(deadline / 1000000000);
    ts.tv_nsec = long(deadline % 1000000000);
    // The deadline is absolute, so a signal's EINTR can simply retry without lengthening the
    // sleep.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
  }
};

}  // namespace

HostClock& SystemHostClock() {
  static SystemClock clock;
  return clock;
}

void Clock::Reset(bool real, HostClock* host) {
  real_ = real;
  now_ = 0;
  host_ = host != nullptr ? host : &SystemHostClock();
  hostBoot_ = host_->Now();
}

int64_t Clock::HostMonotonic() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace pc
