/*
 * Turns the text of a key script into tokens, and loads a token list into the object that steps
 * through it. ParseKeyScript cuts the text at blanks, sorts each piece by its quotes, prefix or
 * name, and takes key codes from the tables here. The first piece that fits nothing empties the
 * list and is named in the message, so a caller gets the whole script or no tokens.
 */
#include "host/script/KeyScript.h"

namespace pc {

namespace {

struct NamedKey {
  const char* Name;
  // 0 for a key without an ASCII character, which is told by its scan code alone.
  uint8_t Character;
  uint8_t ScanCode;
};

constexpr NamedKey NamedKeys[] = {
    {"Enter", 0x0D, 0x1C}, {"Esc", 0x1B, 0x01},  {"Up", 0, 0x48},    {"Down", 0, 0x50},
    {"Left", 0, 0x4B},     {"Right", 0, 0x4D},   {"PgUp", 0, 0x49},  {"PgDn", 0, 0x51},
    {"Home", 0, 0x47},     {"End", 0, 0x4F},     {"F1", 0, 0x3B},    {"F2", 0, 0x3C},
    {"F3", 0, 0x3D},       {"F4", 0, 0x3E},      {"F5", 0, 0x3F},    {"F6", 0, 0x40},
    {"F7", 0, 0x41},       {"F8", 0, 0x42},      {"F9", 0, 0x43},    {"F10", 0, 0x44},
    {"Space", 0x20, 0x39}, {"Plus", '+', 0x0D},  {"Minus", '-', 0x0C},
    {"CtrlLeft", 0, 0x73}, {"CtrlRight", 0, 0x74},
};

// Scan codes of the US layout for the printable characters, so that a
// program that looks at them sees what a keyboard would give.
uint8_t ScanCodeOf(char c) {
  static constexpr const char* Rows[] = {
      "1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "zxcvbnm,./",
  };
  // One index serves both tables, so each row here must match its unshifted row place by place.
  static constexpr const char* ShiftedRows[] = {
      "!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "ZXCVBNM<>?",
  };
  static constexpr uint8_t First[] = {0x02, 0x10, 0x1E, 0x2C};
  for (int r = 0; r < 4; ++r) {
    for (int i = 0; Rows[r][i] != 0; ++i) {
      // Codes run on along a row: 'e' and 'E' are at index 2 of the second row, giving 0x10 + 2 =
      // 0x12.
      if (Rows[r][i] == c || ShiftedRows[r][i] == c) return uint8_t(First[r] + i);
    }
  }
  if (c == '\\' || c == '|') return 0x2B;
  if (c == ' ') return 0x39;
  return 0;
}

bool ParseMilliseconds(std::string_view digits, int64_t& ms) {
  // Nine digits give at most 999999999, which still fits int64_t once turned into nanoseconds.
  if (digits.empty() || digits.size() > 9) return false;
  ms = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    ms = ms * 10 + (c - '0');
  }
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::string ParseKeyScript(std::string_view script, std::vector<KeyToken>& tokens) {
  tokens.clear();
  std::size_t i = 0;
  while (i < script.size()) {
    if (IsBlank(script[i])) {
      ++i;
      continue;
    }
    // A quoted character may itself be a blank or a quote: take three bytes.
    std::size_t end = i;
    // No blank is needed after the closing quote: 'a''b' gives two tokens.
    if (script[i] == '\'' && i + 2 < script.size() && script[i + 2] == '\'') {
      end = i + 3;
    } else {
      while (end < script.size() && !IsBlank(script[end])) ++end;
    }
    const std::string_view text = script.substr(i, end - i);
    i = end;

    KeyToken t;
    t.Text = std::string(text);
    bool ok = false;
    if (text.size() == 3 && text[0] == '\'' && text[2] == '\'') {
      const auto c = uint8_t(text[1]);
      if (c >= 0x20 && c <= 0x7E) {
        t.Type = KeyToken::Key;
        t.Character = c;
        t.ScanCode = ScanCodeOf(char(c));
        ok = true;
      }
    } else if (text.starts_with("wait:")) {
      t.Type = KeyToken::Wait;
      ok = ParseMilliseconds(text.substr(5), t.WaitMs);
    } else if (text.starts_with("png:")) {
      t.Type = KeyToken::Png;
      // The path ends at the next blank, so it cannot contain one.
      t.Path = std::string(text.substr(4));
      ok = !t.Path.empty();
    } else if (text.starts_with("screen:")) {
      t.Type = KeyToken::Screen;
      t.Path = std::string(text.substr(7));
      ok = !t.Path.empty();
    } else {
      for (const auto& k : NamedKeys) {
        if (text == k.Name) {
          t.Type = KeyToken::Key;
          t.Character = k.Character;
          t.ScanCode = k.ScanCode;
          ok = true;
          break;
        }
      }
    }
    if (!ok) {
      tokens.clear();
      return "bad key script token \"" + std::string(text) + "\"";
    }
    tokens.push_back(std::move(t));
  }
  return {};
}

// Pointers from Current and Following point into the old list and must not be kept across this
// call.
void KeyScript::Reset(std::vector<KeyToken> tokens) {
  tokens_ = std::move(tokens);
  next_ = 0;
  state_ = State::Idle;
  waitEnd_ = 0;
}

}  // namespace pc
