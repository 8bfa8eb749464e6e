// Keys from a terminal: the bytes a terminal sends for each key, in the
// xterm, VT220 and Linux console forms, turned into PC (character, scan code)
// pairs. A lone Esc is told from the start of a sequence by a short pause.
// Alt with the cursor-block keys is kept apart for the front end itself.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

struct TerminalKey {
  enum Kind : uint8_t {
    Key,      // Character and ScanCode as the BIOS gives them
    Quit,     // Ctrl-C
    Suspend,  // Ctrl-Z
    Pan,      // Alt and a cursor-block key (ScanCode): the front end's own, never the program's
  };
  Kind Type = Key;
  uint8_t Character = 0;
  uint8_t ScanCode = 0;
  bool operator==(const TerminalKey&) const = default;
};

class TerminalKeyDecoder {
 public:
  // How long an Esc waits for the rest of a sequence, in host time.
  static constexpr int64_t EscTimeoutNs = 50'000'000;

  // Bytes read from the terminal at host time now (ns).
  void Feed(std::string_view bytes, int64_t now, std::vector<TerminalKey>& keys);
  // Ends what waited past its time: a lone Esc becomes the Esc key.
  void Expire(int64_t now, std::vector<TerminalKey>& keys);
  // When Expire has work; the largest time when nothing waits.
  int64_t Deadline() const {
    return pending_.empty() ? std::numeric_limits<int64_t>::max() : since_ + EscTimeoutNs;
  }
  void Clear() {
    pending_.clear();
    dropping_ = Dropping::None;
  }

 private:
  // Decodes what it can from pending_; false when it needs more bytes.
  bool DecodeOne(std::vector<TerminalKey>& keys, bool timedOut);

  std::string pending_;
  // Within a sequence past its limit: its bytes are dropped as they come.
  enum class Dropping : uint8_t { None, Csi, Ss3 } dropping_ = Dropping::None;
  int64_t since_ = 0;  // when the first pending byte arrived
};

}  // namespace pc
