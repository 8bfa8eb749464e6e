#include "host/terminal/TerminalKeys.h"

#include <array>

#include "host/terminal/Cp437.h"

namespace pc {
namespace {

constexpr char Esc = 0x1B;

// PC scan codes of the extended keys.
namespace Scan {
constexpr uint8_t F1 = 0x3B, F2 = 0x3C, F3 = 0x3D, F4 = 0x3E, F5 = 0x3F;
constexpr uint8_t F6 = 0x40, F7 = 0x41, F8 = 0x42, F9 = 0x43, F10 = 0x44;
constexpr uint8_t F11 = 0x85, F12 = 0x86;
constexpr uint8_t Home = 0x47, Up = 0x48, PgUp = 0x49, Left = 0x4B, Right = 0x4D;
constexpr uint8_t End = 0x4F, Down = 0x50, PgDn = 0x51, Insert = 0x52, Delete = 0x53;
constexpr uint8_t ShiftTab = 0x0F;
}  // namespace Scan

TerminalKey Extended(uint8_t scan) { return {TerminalKey::Key, 0, scan}; }
TerminalKey Plain(uint8_t character, uint8_t scan) { return {TerminalKey::Key, character, scan}; }

// Scan codes of the US layout, as a PC keyboard gives them with each character.
uint8_t ScanCodeOf(char c) {
  static constexpr const char* Rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "zxcvbnm,./"};
  static constexpr const char* ShiftedRows[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "ZXCVBNM<>?"};
  static constexpr uint8_t First[] = {0x02, 0x10, 0x1E, 0x2C};
  for (int r = 0; r < 4; ++r)
    for (int i = 0; Rows[r][i] != 0; ++i)
      if (Rows[r][i] == c || ShiftedRows[r][i] == c) return uint8_t(First[r] + i);
  if (c == '\\' || c == '|') return 0x2B;
  if (c == ' ') return 0x39;
  return 0;
}

// A byte that is not part of a sequence.
bool DecodeByte(uint8_t b, std::vector<TerminalKey>& keys) {
  switch (b) {
    case 0x0D: keys.push_back(Plain(0x0D, 0x1C)); return true;  // Enter
    case 0x0A: keys.push_back(Plain(0x0A, 0x1C)); return true;  // Ctrl-Enter
    case 0x09: keys.push_back(Plain(0x09, 0x0F)); return true;  // Tab
    case 0x08:
    case 0x7F: keys.push_back(Plain(0x08, 0x0E)); return true;  // Backspace
    case 0x03: keys.push_back({TerminalKey::Quit, 0, 0}); return true;
    case 0x1A: keys.push_back({TerminalKey::Suspend, 0, 0}); return true;
    case 0x00: return true;
    default: break;
  }
  if (b < 0x20) {
    // Ctrl and a letter or one of @ [ \ ] ^ _: the code, and the key's scan code.
    keys.push_back(Plain(b, ScanCodeOf(char(b + 0x60 <= 0x7A ? b + 0x60 : b + 0x40))));
    return true;
  }
  if (b < 0x7F) {
    keys.push_back(Plain(b, ScanCodeOf(char(b))));
    return true;
  }
  return false;
}

uint8_t FromUnicode(char32_t c) {
  static const std::array<char32_t, 256> table = [] {
    std::array<char32_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[std::size_t(i)] = Cp437ToUnicode(uint8_t(i));
    return t;
  }();
  for (int i = 0x80; i < 256; ++i)
    if (table[std::size_t(i)] == c) return uint8_t(i);
  return 0;
}

// The number of a CSI parameter list's first field, 0 when absent.
int FirstParameter(std::string_view params) {
  int value = 0;
  for (char c : params) {
    if (c < '0' || c > '9') break;
    if (value < 10000) value = value * 10 + (c - '0');
  }
  return value;
}

void DecodeTilde(int code, std::vector<TerminalKey>& keys) {
  uint8_t scan = 0;
  switch (code) {
    case 1: case 7: scan = Scan::Home; break;
    case 2: scan = Scan::Insert; break;
    case 3: scan = Scan::Delete; break;
    case 4: case 8: scan = Scan::End; break;
    case 5: scan = Scan::PgUp; break;
    case 6: scan = Scan::PgDn; break;
    case 11: scan = Scan::F1; break;
    case 12: scan = Scan::F2; break;
    case 13: scan = Scan::F3; break;
    case 14: scan = Scan::F4; break;
    case 15: scan = Scan::F5; break;
    case 17: scan = Scan::F6; break;
    case 18: scan = Scan::F7; break;
    case 19: scan = Scan::F8; break;
    case 20: scan = Scan::F9; break;
    case 21: scan = Scan::F10; break;
    case 23: scan = Scan::F11; break;
    case 24: scan = Scan::F12; break;
    default: return;  // paste brackets and the like
  }
  keys.push_back(Extended(scan));
}

// Final bytes shared by CSI and SS3: cursor block and F1-F4.
bool DecodeLetter(char final, std::vector<TerminalKey>& keys) {
  uint8_t scan = 0;
  switch (final) {
    case 'A': scan = Scan::Up; break;
    case 'B': scan = Scan::Down; break;
    case 'C': scan = Scan::Right; break;
    case 'D': scan = Scan::Left; break;
    case 'H': scan = Scan::Home; break;
    case 'F': scan = Scan::End; break;
    case 'P': scan = Scan::F1; break;
    case 'Q': scan = Scan::F2; break;
    case 'R': scan = Scan::F3; break;
    case 'S': scan = Scan::F4; break;
    case 'Z': scan = Scan::ShiftTab; break;
    default: return false;
  }
  keys.push_back(Extended(scan));
  return true;
}

// SS3 finals of the application keypad.
void DecodeKeypad(char final, std::vector<TerminalKey>& keys) {
  switch (final) {
    case 'M': keys.push_back(Plain(0x0D, 0x1C)); return;
    case 'k': keys.push_back(Plain('+', 0x4E)); return;
    case 'm': keys.push_back(Plain('-', 0x4A)); return;
    case 'j': keys.push_back(Plain('*', 0x37)); return;
    case 'o': keys.push_back(Plain('/', 0x35)); return;
    case 'n': keys.push_back(Plain('.', 0x53)); return;
    case 'l': keys.push_back(Plain(',', 0x33)); return;
    default: break;
  }
  if (final >= 'p' && final <= 'y') {
    static constexpr uint8_t Digits[] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    keys.push_back(Plain(uint8_t('0' + (final - 'p')), Digits[final - 'p']));
    return;
  }
  DecodeLetter(final, keys);
}

// Longer than any key's sequence: garbage, dropped.
constexpr std::size_t MaxSequence = 32;

// The keys the front end pans its viewport with, when Alt is held.
bool Pannable(uint8_t scan) {
  switch (scan) {
    case Scan::Up: case Scan::Down: case Scan::PgUp: case Scan::PgDn:
    case Scan::Home: case Scan::End: case Scan::Left: case Scan::Right:
      return true;
    default:
      return false;
  }
}

// The modifier field of a CSI key (ESC [ 1 ; 3 A): 1 plus Shift 1, Alt 2,
// Ctrl 4, Meta 8; 1 when absent.
bool AltHeld(std::string_view params) {
  const std::size_t semicolon = params.find(';');
  if (semicolon == std::string_view::npos) return false;
  const int modifier = FirstParameter(params.substr(semicolon + 1));
  return modifier > 1 && ((modifier - 1) & (2 | 8)) != 0;
}

bool CtrlHeld(std::string_view params) {
  const std::size_t semicolon = params.find(';');
  if (semicolon == std::string_view::npos) return false;
  const int modifier = FirstParameter(params.substr(semicolon + 1));
  return modifier > 1 && ((modifier - 1) & 4) != 0;
}
constexpr uint8_t CtrlLeftScan = 0x73, CtrlRightScan = 0x74;
bool SequenceByte(bool ss3, char c) {
  return ss3 ? c >= '0' && c <= '9' : uint8_t(c) >= 0x20 && uint8_t(c) <= 0x3F;
}

// A CSI or SS3 key sequence at the start of p (p[0] is ESC): the bytes it
// takes, 0 while it is incomplete. One that reaches MaxSequence bytes is
// garbage: those are taken, and endless says the rest of it must be dropped
// as it comes, so that the keys do not depend on how the reads cut it.
std::size_t DecodeSequence(std::string_view p, std::vector<TerminalKey>& keys, bool& endless) {
  endless = false;
  if (p[1] == 'O') {
    // SS3, with an optional modifier before the final byte.
    std::size_t i = 2;
    while (i < p.size() && i < MaxSequence && SequenceByte(true, p[i])) ++i;
    if (i == MaxSequence) return endless = true, MaxSequence;
    if (i == p.size()) return 0;
    DecodeKeypad(p[i], keys);
    return i + 1;
  }
  // CSI: parameters, intermediates, one final byte. The Linux console
  // sends F1-F5 as ESC [ [ A to E.
  if (p.size() > 2 && p[2] == '[') {
    if (p.size() < 4) return 0;
    if (p[3] >= 'A' && p[3] <= 'E') keys.push_back(Extended(uint8_t(Scan::F1 + (p[3] - 'A'))));
    return 4;
  }
  std::size_t i = 2;
  while (i < p.size() && i < MaxSequence && SequenceByte(false, p[i])) ++i;
  if (i == MaxSequence) return endless = true, MaxSequence;
  if (i == p.size()) return 0;
  const char final = p[i];
  const std::string_view params = p.substr(2, i - 2);
  const std::size_t before = keys.size();
  if (final == '~') {
    DecodeTilde(FirstParameter(params), keys);
  } else if (uint8_t(final) >= 0x40 && uint8_t(final) <= 0x7E) {
    // Other modified keys (ESC [ 1 ; 5 A) count as the plain key.
    if (params.empty() || FirstParameter(params) == 1) DecodeLetter(final, keys);
  }
  if (keys.size() == before + 1 && AltHeld(params) && Pannable(keys.back().ScanCode) && keys.back().Character == 0)
    keys.back().Type = TerminalKey::Pan;
  else if (keys.size() == before + 1 && CtrlHeld(params) && keys.back().Character == 0) {
    // Ctrl+Left and Ctrl+Right have scan codes of their own, as a PC keyboard gives them.
    if (keys.back().ScanCode == Scan::Left) keys.back().ScanCode = CtrlLeftScan;
    else if (keys.back().ScanCode == Scan::Right) keys.back().ScanCode = CtrlRightScan;
  }
  return i + 1;
}

}  // namespace

void TerminalKeyDecoder::Feed(std::string_view bytes, int64_t now, std::vector<TerminalKey>& keys) {
  if (bytes.empty()) return;
  if (pending_.empty()) since_ = now;
  pending_.append(bytes);
  while (!pending_.empty() && DecodeOne(keys, false)) {
  }
}

void TerminalKeyDecoder::Expire(int64_t now, std::vector<TerminalKey>& keys) {
  if (pending_.empty() || now < Deadline()) return;
  DecodeOne(keys, true);
  while (!pending_.empty() && DecodeOne(keys, false)) {
  }
  since_ = now;
}

bool TerminalKeyDecoder::DecodeOne(std::vector<TerminalKey>& keys, bool timedOut) {
  const std::string_view p = pending_;
  std::size_t used = 0;
  if (dropping_ != Dropping::None) {
    // The rest of an endless sequence, its final byte included, as if it
    // had come whole.
    const bool ss3 = dropping_ == Dropping::Ss3;
    while (used < p.size() && SequenceByte(ss3, p[used])) ++used;
    if (used < p.size()) {
      dropping_ = Dropping::None;
      if (ss3 || (uint8_t(p[used]) >= 0x40 && uint8_t(p[used]) <= 0x7E)) ++used;
    }
    pending_.erase(0, used);
    return !pending_.empty();
  }
  const uint8_t b = uint8_t(p[0]);

  if (b == uint8_t(Esc)) {
    if (p.size() == 1 || timedOut) {
      // Nothing followed in time: the Esc key itself; the rest stands alone.
      if (p.size() == 1 && !timedOut) return false;
      keys.push_back(Plain(0x1B, 0x01));
      used = 1;
      // Two Escs that waited for an Alt key in vain.
      if (p.size() == 2 && p[1] == Esc) {
        keys.push_back(Plain(0x1B, 0x01));
        used = 2;
      }
    } else if (p[1] == '[' || p[1] == 'O') {
      bool endless = false;
      used = DecodeSequence(p, keys, endless);
      if (used == 0) return false;
      if (endless) dropping_ = p[1] == 'O' ? Dropping::Ss3 : Dropping::Csi;
    } else if (p[1] == Esc) {
      // Terminals that send Alt as an ESC before the key: Alt and a cursor
      // key pans; anything else is Esc, then the key.
      if (p.size() < 3) return false;
      std::vector<TerminalKey> inner;
      std::size_t length = 0;
      if (p[2] == '[' || p[2] == 'O') {
        bool endless = false;  // met again once the Esc before it is taken
        length = DecodeSequence(p.substr(1), inner, endless);
        if (length == 0) return false;
      }
      if (inner.size() == 1 && inner[0].Type == TerminalKey::Key && Pannable(inner[0].ScanCode) &&
          inner[0].Character == 0) {
        keys.push_back({TerminalKey::Pan, 0, inner[0].ScanCode});
        used = 1 + length;
      } else {
        keys.push_back(Plain(0x1B, 0x01));
        used = 1;
      }
    } else {
      // ESC and a key (Alt held, or Esc typed just before it): Esc, then the key.
      keys.push_back(Plain(0x1B, 0x01));
      used = 1;
    }
  } else if (b < 0x80) {
    DecodeByte(b, keys);
    used = 1;
  } else {
    // UTF-8: a character of code page 437 types its code.
    std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (length == 1) {
      used = 1;
    } else if (p.size() < length && !timedOut) {
      return false;
    } else {
      char32_t c = b & (0x7F >> length);
      std::size_t i = 1;
      for (; i < length && i < p.size() && (uint8_t(p[i]) & 0xC0) == 0x80; ++i) c = (c << 6) | (uint8_t(p[i]) & 0x3F);
      if (i == length) {
        if (const uint8_t code = FromUnicode(c)) keys.push_back(Plain(code, 0));
      }
      used = i;
    }
  }
  pending_.erase(0, used);
  return true;
}

}  // namespace pc
