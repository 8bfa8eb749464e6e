// A machine typing a key script through a scripted front end of its own, as
// a headless launch of the program is.
#pragma once

#include <string>
#include <utility>

#include "host/monitor/Capture.h"
#include "host/monitor/Monitor.h"
#include "host/script/ScriptedFrontEnd.h"
#include "platform/Machine.h"

namespace testing_support {

class ScriptedMachine : public pc::Machine {
 public:
  ScriptedMachine(pc::MachineConfig config, pc::ScriptSettings script)
      : pc::Machine(std::move(config)), script_(std::move(script)) {
    SetFrontEnd(&script_);
  }
  // As a headless launch types them: a used-up script ends the run with
  // 125, png: and screen: write what the launcher's would.
  explicit ScriptedMachine(pc::MachineConfig config, std::string keys = "")
      : ScriptedMachine(std::move(config), Keys(std::move(keys))) {}

  pc::ScriptedFrontEnd& Script() { return script_; }

 private:
  static pc::ScriptSettings Keys(std::string keys) {
    pc::ScriptSettings script;
    script.Keys = std::move(keys);
    script.PngCapture = pc::CapturePng;
    script.ScreenCapture = pc::CaptureScreen;
    return script;
  }
  pc::ScriptedFrontEnd script_;
};

}  // namespace testing_support
