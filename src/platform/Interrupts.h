// The CPU's interrupt flag, the interrupt vector table and the pending IRQ 0
// request of the interrupt controller.
#pragma once

#include <cstdint>

namespace pc {

using Vector = void (*)();

class Interrupts {
 public:
  static constexpr int TimerVector = 0x08;
  static constexpr int UserTimerVector = 0x1C;

  void Reset(Vector biosTimer, Vector iret);
  Vector Get(uint8_t number) const { return table_[number]; }
  void Set(uint8_t number, Vector handler);

  bool Enabled() const { return enabled_; }
  void Enable() { enabled_ = true; }
  void Disable() { enabled_ = false; }

  // The controller keeps one request; further ticks while masked are lost.
  void RaiseTimer() { timerPending_ = true; }
  bool TimerPending() const { return timerPending_; }
  // Runs the timer vector if a request is pending and interrupts are enabled.
  void Deliver();
  // Calls a handler the way the interrupt does: flags saved, interrupts
  // off inside, flags restored on return.
  void Call(Vector handler);

 private:
  Vector table_[256] = {};
  Vector iret_ = nullptr;
  bool enabled_ = true;
  bool timerPending_ = false;
  bool inTimer_ = false;
};

}  // namespace pc
