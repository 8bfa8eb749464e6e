// Key scripts: the keys and captures of a headless run.
//
//   Enter Esc Up Down Left Right CtrlLeft CtrlRight PgUp PgDn Home End F1..F10 Space Plus Minus
//   'c'          a printable ASCII character
//   wait:N       N milliseconds of machine time
//   png:PATH     the picture on the monitor, as PNG
//   screen:PATH  the (character, attribute) bytes of the rows shown
//
// Tokens are taken in order, at Idle. A key goes into the BIOS buffer at an
// Idle when the buffer is empty and the previous token is complete; it is
// complete once the program has read it (both bytes of an extended key) and
// then polled the keyboard and found it empty, or, when a wait follows, at
// the first Idle after it was read (the program may never look at the
// keyboard again, as in its exit fade). A wait completes N ms after
// the Idle that started it. Captures are taken at the first Idle after the
// previous token completed and complete at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

struct KeyToken {
  enum Kind { Key, Wait, Png, Screen } Type = Key;
  uint8_t Character = 0;
  uint8_t ScanCode = 0;
  int64_t WaitMs = 0;
  std::string Path;
  std::string Text;  // as written, for messages
};

// Empty on success; else a message naming the bad token.
std::string ParseKeyScript(std::string_view script, std::vector<KeyToken>& tokens);

class KeyScript {
 public:
  enum class State { Idle, KeyInBuffer, Waiting };

  void Reset(std::vector<KeyToken> tokens);

  bool Done() const { return next_ >= tokens_.size(); }
  const KeyToken* Current() const { return Done() ? nullptr : &tokens_[next_]; }
  const KeyToken* Following() const { return next_ + 1 < tokens_.size() ? &tokens_[next_ + 1] : nullptr; }
  State CurrentState() const { return state_; }
  int64_t WaitEnd() const { return waitEnd_; }
  std::size_t Position() const { return next_; }
  std::size_t Size() const { return tokens_.size(); }

  // The current token has started: a key put in the buffer, a wait begun.
  void KeyPushed() { state_ = State::KeyInBuffer; }
  void WaitStarted(int64_t end) {
    state_ = State::Waiting;
    waitEnd_ = end;
  }
  void Complete() {
    ++next_;
    state_ = State::Idle;
  }

 private:
  std::vector<KeyToken> tokens_;
  std::size_t next_ = 0;
  State state_ = State::Idle;
  int64_t waitEnd_ = 0;
};

}  // namespace pc
