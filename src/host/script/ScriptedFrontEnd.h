// The key script's front end: it types the script's keys, runs its waits
// and takes its captures, around another front end that shows the frames
// (or none: headless). The test interface of the machine, and --keys.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/script/KeyScript.h"
#include "platform/Machine.h"

namespace pc {

struct ScriptSettings {
  std::string Keys;  // tokens as in host/script/KeyScript.h; empty for none
  // A run ends with exit code 125 once the script is used up and the
  // program finds the keyboard empty (headless runs). An empty script is
  // used up from the start.
  bool StopWhenScriptEnds = true;
  // Machine time after which a run ends with exit code 124 (0: never); a
  // guard for tests against a program that idles forever.
  int64_t TimeLimitMs = 0;
  // What png:PATH and screen:PATH do: host code (the monitor, the capture
  // files) that writes the file and gives "" or why it did not. Without
  // one, such a token ends the run with exit code 1.
  std::function<std::string(Machine&, const std::string& path)> PngCapture, ScreenCapture;
};

class ScriptedFrontEnd : public FrontEnd {
 public:
  // shown: not owned; null for a headless run.
  explicit ScriptedFrontEnd(ScriptSettings settings, FrontEnd* shown = nullptr);

  // "" or the parse error; a run with a bad script ends at once with exit
  // code 2 and this message, before the program starts.
  const std::string& Error() const { return error_; }
  // The first token the run never came to ("" when all ran).
  std::string UnrunToken(const Machine& machine) const;

  void Start(Machine& machine) override;
  void Present(Machine& machine) override;
  void PollInput(Machine& machine) override;
  void WaitUntil(Machine& machine, int64_t deadlineNs) override;
  // Not in an Idle that took a token: what the program waits for next may
  // be that token's end, so the machine must not sleep through frames.
  bool Settled() const override;
  void KeyboardEmpty(Machine& machine) override;
  int64_t NextEvent(const Machine& machine) const override;
  void Stop(Machine& machine, const ProgramEnd& end) override;

 private:
  void Step(Machine& machine);
  void Capture(Machine& machine, const KeyToken& token);  // png: or screen:

  ScriptSettings settings_;
  FrontEnd* shown_;
  std::vector<KeyToken> tokens_;
  std::string error_;
  KeyScript script_;
  bool running_ = false;  // between Start and Stop: the script may end the run
  bool moved_ = false;    // the last Idle took a token or ended one
  // The script is used up and the program found the keyboard empty; the
  // next Idle ends the run.
  bool polledEmptyAfterScript_ = false;
};

}  // namespace pc
