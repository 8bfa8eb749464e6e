// The machine clock. Machine time (ns since boot) moves only when Idle steps
// it to the next device event; the real clock also keeps it in step with the
// host's monotonic clock.
#pragma once

#include <cstdint>

namespace pc {

class Clock {
 public:
  explicit Clock(bool real = false) : real_(real) {}

  void Reset(bool real);
  bool Real() const { return real_; }
  int64_t Now() const { return now_; }
  void Set(int64_t t) { now_ = t; }

  // Host monotonic time in ns, absolute and relative to boot.
  static int64_t HostMonotonic();
  int64_t HostSinceBoot() const { return HostMonotonic() - hostBoot_; }
  int64_t HostDeadline(int64_t machineTime) const { return hostBoot_ + machineTime; }
  // Sleeps (without a front end) until the host reaches machine time t.
  void SleepUntil(int64_t machineTime) const;

 private:
  bool real_ = false;
  int64_t now_ = 0;
  int64_t hostBoot_ = 0;
};

}  // namespace pc
