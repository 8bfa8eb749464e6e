/*
 * Sets up headless runs and waits on the machine by calling Idle between looks at a port or the
 * clock.
 */
#include "support/VirtualPc.h"

#include "host/monitor/Capture.h"
#include "host/monitor/Monitor.h"
#include "platform/Platform.h"

namespace testing_support {

pc::MachineConfig HeadlessConfig(const TempDir& drive) {
  pc::MachineConfig config;
  config.Mounts = {{'C', drive.Str()}};
  config.StartDirectory = drive.Str();
  config.RealClock = false;
  config.HostPathSet = true;
  return config;
}

pc::ScriptSettings HeadlessScript(const std::string& keys) {
  pc::ScriptSettings script;
  script.Keys = keys;
  script.TimeLimitMs = 3600 * 1000;  // a program stuck in Idle ends with 124
  script.PngCapture = pc::CapturePng;
  script.ScreenCapture = pc::CaptureScreen;
  return script;
}

// Lets a retrace already under way end first; otherwise the return could come in the middle of
// one.
void WaitRetraceStart() {
  while (InPort(0x3DA) & 0x08) Idle();
  while (!(InPort(0x3DA) & 0x08)) Idle();
}

void IdleFor(const pc::Machine& machine, int64_t ns) {
  const int64_t end = machine.Now() + ns;
  while (machine.Now() < end) Idle();
}

std::string TextRow(pc::Machine& machine, int row) {
  const uint8_t* text = machine.TextMemory() + row * 160;
  std::string s;
  for (int c = 0; c < 80; ++c) s += char(text[c * 2]);
  // On a blank row the search gives npos, and npos + 1 wraps to 0, so everything is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

}  // namespace testing_support
