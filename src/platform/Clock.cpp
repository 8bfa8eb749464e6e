#include "platform/Clock.h"

#include <cerrno>
#include <ctime>

namespace pc {

void Clock::Reset(bool real) {
  real_ = real;
  now_ = 0;
  hostBoot_ = HostMonotonic();
}

int64_t Clock::HostMonotonic() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void Clock::SleepUntil(int64_t machineTime) const {
  const int64_t deadline = HostDeadline(machineTime);
  timespec ts{};
  ts.tv_sec = time_t(deadline / 1000000000);
  ts.tv_nsec = long(deadline % 1000000000);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

}  // namespace pc
