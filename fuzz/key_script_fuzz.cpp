// Arbitrary text as a --keys script. Checks that a script taken is its
// tokens and blanks, every other byte in a token in order; that the tokens
// written out again (named keys by their names) parse to the same tokens;
// and that a refused script names a token that is in it and leaves none.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/script/KeyScript.h"

namespace {

void Fail(int line, const char* what) {
  std::fprintf(stderr, "key_script_fuzz.cpp:%d: %s does not hold\n", line, what);
  std::abort();
}
#define Check(holds) ((holds) ? void() : Fail(__LINE__, #holds))

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

struct Named {
  const char* Name;
  uint8_t Character, ScanCode;
};
constexpr Named Names[] = {
    {"Enter", 0x0D, 0x1C}, {"Esc", 0x1B, 0x01}, {"Up", 0, 0x48},    {"Down", 0, 0x50},  {"Left", 0, 0x4B},
    {"Right", 0, 0x4D},    {"PgUp", 0, 0x49},   {"PgDn", 0, 0x51},  {"Home", 0, 0x47},  {"End", 0, 0x4F},
    {"F1", 0, 0x3B},       {"F2", 0, 0x3C},     {"F3", 0, 0x3D},    {"F4", 0, 0x3E},    {"F5", 0, 0x3F},
    {"F6", 0, 0x40},       {"F7", 0, 0x41},     {"F8", 0, 0x42},    {"F9", 0, 0x43},    {"F10", 0, 0x44},
    {"CtrlLeft", 0, 0x73}, {"CtrlRight", 0, 0x74},
};

std::string Written(const pc::KeyToken& t) {
  switch (t.Type) {
    case pc::KeyToken::Wait: return "wait:" + std::to_string(t.WaitMs);
    case pc::KeyToken::Png: return "png:" + t.Path;
    case pc::KeyToken::Screen: return "screen:" + t.Path;
    case pc::KeyToken::Key:
      for (const Named& n : Names)
        if (n.Character == t.Character && n.ScanCode == t.ScanCode) return n.Name;
      return std::string("'") + char(t.Character) + "'";
  }
  return "";
}

bool Same(const pc::KeyToken& a, const pc::KeyToken& b) {
  return a.Type == b.Type && a.Character == b.Character && a.ScanCode == b.ScanCode && a.WaitMs == b.WaitMs &&
         a.Path == b.Path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view script(reinterpret_cast<const char*>(data), size);
  std::vector<pc::KeyToken> tokens(1);
  const std::string why = pc::ParseKeyScript(script, tokens);
  if (!why.empty()) {
    Check(tokens.empty());
    const std::string prefix = "bad key script token \"";
    Check(why.starts_with(prefix) && why.back() == '"');
    Check(script.find(std::string_view(why).substr(prefix.size(), why.size() - prefix.size() - 1)) !=
          std::string_view::npos);
    return 0;
  }
  // Every byte a blank or in a token, the tokens in order.
  std::size_t at = 0;
  for (const pc::KeyToken& t : tokens) {
    while (at < script.size() && Blank(script[at]) && script.substr(at, t.Text.size()) != t.Text) ++at;
    Check(!t.Text.empty() && script.substr(at, t.Text.size()) == t.Text);
    at += t.Text.size();
    if (t.Type == pc::KeyToken::Wait) Check(t.WaitMs >= 0 && t.WaitMs <= 999'999'999);
    if (t.Type == pc::KeyToken::Png || t.Type == pc::KeyToken::Screen) Check(!t.Path.empty());
    if (t.Type == pc::KeyToken::Key) Check(t.Character != 0 || t.ScanCode != 0);
  }
  while (at < script.size() && Blank(script[at])) ++at;
  Check(at == script.size());

  std::string again;
  for (const pc::KeyToken& t : tokens) again += Written(t) + " ";
  std::vector<pc::KeyToken> reparsed;
  Check(pc::ParseKeyScript(again, reparsed).empty());
  Check(reparsed.size() == tokens.size());
  for (std::size_t i = 0; i < tokens.size(); ++i) Check(Same(reparsed[i], tokens[i]));
  return 0;
}
