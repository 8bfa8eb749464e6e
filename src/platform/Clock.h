// The machine clock. Machine time (ns since boot) moves only when Idle steps
// it to the next device event; the real clock also keeps it in step with the
// host's monotonic clock.
#pragma once

#include <cstdint>

namespace pc {

// The host's monotonic time. Tests of the real clock give the machine a
// fake one, so that its sleeps are counted instead of slept.
class HostClock {
 public:
  virtual ~HostClock() = default;
  virtual int64_t Now() = 0;                        // ns
  virtual void SleepUntil(int64_t deadline) = 0;    // an absolute Now() value
};

// clock_gettime and clock_nanosleep on CLOCK_MONOTONIC.
HostClock& SystemHostClock();

class Clock {
 public:
  explicit Clock(bool real = false) : real_(real) {}

  void Reset(bool real, HostClock* host = nullptr);
  bool Real() const { return real_; }
  int64_t Now() const { return now_; }
  void Set(int64_t t) { now_ = t; }

  // Host monotonic time in ns, absolute and relative to boot.
  static int64_t HostMonotonic();
  int64_t HostSinceBoot() const { return host_->Now() - hostBoot_; }
  int64_t HostDeadline(int64_t machineTime) const { return hostBoot_ + machineTime; }
  // Sleeps (without a front end) until the host reaches machine time t.
  void SleepUntil(int64_t machineTime) const { host_->SleepUntil(HostDeadline(machineTime)); }

 private:
  bool real_ = false;
  int64_t now_ = 0;
  int64_t hostBoot_ = 0;
  HostClock* host_ = &SystemHostClock();
};

}  // namespace pc
