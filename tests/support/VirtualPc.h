// Helpers for tests that run on the virtual PC: a headless machine on the
// virtual clock with a temporary directory as drive C:, and the waits a
// program writes as busy polls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/script/ScriptedFrontEnd.h"
#include "platform/Machine.h"
#include "platform/Platform.h"
#include "support/ScriptedMachine.h"
#include "support/TempDir.h"

namespace testing_support {

// C: is the temporary directory, the program starts in its root, virtual
// clock, an empty DOS PATH.
pc::MachineConfig HeadlessConfig(const TempDir& drive);
// The keys, png: and screen: captures as the launcher takes them, and a run
// that ends with exit code 124 after an hour of machine time.
pc::ScriptSettings HeadlessScript(const std::string& keys = "");
// The two together.
class HeadlessMachine : public ScriptedMachine {
 public:
  explicit HeadlessMachine(const TempDir& drive, const std::string& keys = "")
      : ScriptedMachine(HeadlessConfig(drive), HeadlessScript(keys)) {}
};

// Idles until the predicate holds; false when it did not within maxIdles.
template <class Predicate>
bool IdleUntil(Predicate done, int maxIdles = 1000000) {
  for (int i = 0; i < maxIdles; ++i) {
    if (done()) return true;
    Idle();
  }
  return done();
}

// The program's wait for the start of the next vertical retrace.
void WaitRetraceStart();
// Idles until machine time has moved on by at least ns.
void IdleFor(const pc::Machine& machine, int64_t ns);

// Text of a row of text memory (80 columns, row from 0), trailing blanks cut.
std::string TextRow(pc::Machine& machine, int row);

// Records what a probe sees.
struct RecordingProbe : pc::Probe {
  struct PortWrite {
    uint16_t Port;
    uint8_t Value;
  };
  std::vector<PortWrite> Writes;
  std::vector<uint8_t> KeysRead;
  int Retraces = 0;
  int Ticks = 0;
  int Idles = 0;
  void OnPortWrite(uint16_t port, uint8_t value) override { Writes.push_back({port, value}); }
  void OnIdle() override { ++Idles; }
  void OnRetraceStart() override { ++Retraces; }
  void OnTimerTick() override { ++Ticks; }
  void OnKeyRead(uint8_t code) override { KeysRead.push_back(code); }
};

}  // namespace testing_support
