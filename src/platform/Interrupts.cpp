/*
 * Keeps a vector table and runs its timer handler for a pending tick, with interrupts off on entry
 * and the earlier flag restored afterwards, even on an exception.
 */
#include "platform/Interrupts.h"

namespace pc {

void Interrupts::Reset(Vector biosTimer, Vector iret) {
  iret_ = iret;
  for (auto& v : table_) v = iret;
  table_[TimerVector] = biosTimer;
  enabled_ = true;
  timerPending_ = false;
  inTimer_ = false;
}

void Interrupts::Set(uint8_t number, Vector handler) { table_[number] = handler != nullptr ? handler : iret_; }

void Interrupts::Call(Vector handler) {
  if (handler == nullptr) return;
  const bool saved = enabled_;
  enabled_ = false;
  try {
    handler();
  } catch (...) {
    enabled_ = saved;
    throw;
  }
  enabled_ = saved;
}

void Interrupts::Deliver() {
  // A handler that idles must not be entered again by the next tick.
  if (!timerPending_ || !enabled_ || inTimer_) return;
  // Cleared before the handler runs, so a tick raised meanwhile stays pending for a later Deliver.
  timerPending_ = false;
  inTimer_ = true;
  try {
    Call(table_[TimerVector]);
  } catch (...) {
    inTimer_ = false;
    throw;
  }
  inTimer_ = false;
}

}  // namespace pc
