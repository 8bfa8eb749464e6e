#include "host/script/ScriptedFrontEnd.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/Clock.h"

namespace pc {

namespace {

constexpr int64_t Millisecond = 1000000;
constexpr const char* ScriptUsedUp = "key script used up while the program waits for a key";

}  // namespace

ScriptedFrontEnd::ScriptedFrontEnd(ScriptSettings settings, FrontEnd* shown)
    : settings_(std::move(settings)), shown_(shown) {
  error_ = ParseKeyScript(settings_.Keys, tokens_);
  script_.Reset(tokens_);
}

std::string ScriptedFrontEnd::UnrunToken(const Machine& machine) const {
  // A key read to its last byte has run, though it is not yet marked so.
  const bool keyRead = script_.CurrentState() == KeyScript::State::KeyInBuffer && machine.KeyBufferEmpty();
  const KeyToken* token = keyRead ? script_.Following() : script_.Current();
  return token != nullptr ? token->Text : std::string();
}

void ScriptedFrontEnd::Start(Machine& machine) {
  if (!error_.empty()) throw ProgramEnd{2, error_};
  script_.Reset(tokens_);
  polledEmptyAfterScript_ = false;
  moved_ = false;
  running_ = true;
  if (shown_ != nullptr) shown_->Start(machine);
}

void ScriptedFrontEnd::Stop(Machine& machine, const ProgramEnd& end) {
  running_ = false;
  if (shown_ != nullptr) shown_->Stop(machine, end);
}

void ScriptedFrontEnd::Present(Machine& machine) {
  if (shown_ != nullptr) shown_->Present(machine);
}

void ScriptedFrontEnd::WaitUntil(Machine& machine, int64_t deadlineNs) {
  if (shown_ != nullptr) {
    shown_->WaitUntil(machine, deadlineNs);
    return;
  }
  // Headless: no host input can come, so the sleep is the machine's own,
  // whatever key the script has just typed.
  HostClock* host = machine.Config().Host;
  (host != nullptr ? *host : SystemHostClock()).SleepUntil(deadlineNs);
}

// Every Idle begins here: the ends of a run first, then host input, then
// the script's next step.
void ScriptedFrontEnd::PollInput(Machine& machine) {
  if (running_ && settings_.TimeLimitMs > 0 && machine.Now() >= settings_.TimeLimitMs * Millisecond) {
    throw ProgramEnd{124, "machine time limit of " + std::to_string(settings_.TimeLimitMs) + " ms reached"};
  }
  if (polledEmptyAfterScript_) {
    polledEmptyAfterScript_ = false;
    if (running_ && settings_.StopWhenScriptEnds && script_.Done()) throw ProgramEnd{125, ScriptUsedUp};
  }
  if (shown_ != nullptr) shown_->PollInput(machine);
  const KeyToken* token = script_.Current();
  const KeyScript::State state = script_.CurrentState();
  Step(machine);
  moved_ = script_.Current() != token || script_.CurrentState() != state;
}

bool ScriptedFrontEnd::Settled() const { return !moved_ && (shown_ == nullptr || shown_->Settled()); }

void ScriptedFrontEnd::KeyboardEmpty(Machine& machine) {
  if (script_.CurrentState() == KeyScript::State::KeyInBuffer) script_.Complete();
  if (script_.Done()) polledEmptyAfterScript_ = true;
  if (shown_ != nullptr) shown_->KeyboardEmpty(machine);
}

int64_t ScriptedFrontEnd::NextEvent(const Machine& machine) const {
  int64_t next = std::numeric_limits<int64_t>::max();
  if (script_.CurrentState() == KeyScript::State::Waiting) next = script_.WaitEnd();
  if (running_ && settings_.TimeLimitMs > 0) next = std::min(next, settings_.TimeLimitMs * Millisecond);
  if (shown_ != nullptr) next = std::min(next, shown_->NextEvent(machine));
  return next;
}

void ScriptedFrontEnd::Step(Machine& machine) {
  while (!script_.Done()) {
    const KeyToken& token = *script_.Current();
    switch (script_.CurrentState()) {
      case KeyScript::State::KeyInBuffer: {
        // A key or a capture that follows waits until the program has acted on
        // this key and looks for the next one (so "F2 png:x" shows the redrawn
        // screen); a wait starts as soon as this key was read, because the
        // program may never look again (its exit fade).
        const KeyToken* following = script_.Following();
        if (!machine.KeyBufferEmpty() || following == nullptr || following->Type != KeyToken::Wait) return;
        script_.Complete();
        continue;
      }
      case KeyScript::State::Waiting:
        if (machine.Now() < script_.WaitEnd()) return;
        script_.Complete();
        continue;
      case KeyScript::State::Idle:
        break;
    }
    switch (token.Type) {
      case KeyToken::Key:
        // One key at a time: the next goes in once the last was read.
        if (!machine.KeyBufferEmpty()) return;
        machine.PushKey(token.Character, token.ScanCode);
        script_.KeyPushed();
        return;
      case KeyToken::Wait:
        script_.WaitStarted(machine.Now() + token.WaitMs * Millisecond);
        continue;
      case KeyToken::Png:
      case KeyToken::Screen:
        Capture(machine, token);
        script_.Complete();
        continue;
    }
  }
}

void ScriptedFrontEnd::Capture(Machine& machine, const KeyToken& token) {
  const auto& write = token.Type == KeyToken::Png ? settings_.PngCapture : settings_.ScreenCapture;
  if (!write) throw ProgramEnd{1, "key script: nothing installed to take " + token.Text};
  if (std::string why = write(machine, token.Path); !why.empty())
    throw ProgramEnd{1, "key script: " + token.Text + ": " + why};
}

}  // namespace pc
