// Host keys to PC keyboard codes: (character, scan code) as the BIOS puts
// them in its buffer, scan codes by key position as on a PC keyboard.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "host/terminal/Cp437.h"
#include "host/window/Window.h"

namespace pc::window {
namespace {

// A row pairs two host keys that give one scan code, so SpecialKey needs a single search for both.
struct NavigationKey {
  SDL_Keycode Key;
  SDL_Keycode Keypad;  // the same key on the keypad with Num Lock off
  uint8_t Scan;
};
constexpr NavigationKey kNavigation[] = {
    {SDLK_UP, SDLK_KP_8, 0x48},       {SDLK_DOWN, SDLK_KP_2, 0x50},
    {SDLK_LEFT, SDLK_KP_4, 0x4B},     {SDLK_RIGHT, SDLK_KP_6, 0x4D},
    {SDLK_PAGEUP, SDLK_KP_9, 0x49},   {SDLK_PAGEDOWN, SDLK_KP_3, 0x51},
    {SDLK_HOME, SDLK_KP_7, 0x47},     {SDLK_END, SDLK_KP_1, 0x4F},
    {SDLK_INSERT, SDLK_KP_0, 0x52},   {SDLK_DELETE, SDLK_KP_PERIOD, 0x53},
};

// Scan codes of the keys that type, indexed by character (US layout).
constexpr std::array<uint8_t, 128> CharacterScans() {
  // Starts at all zeros, and a character no key types keeps 0, which ScanOfCharacter hands back as
  // "no scan code".
  std::array<uint8_t, 128> t{};
  const char* letters = "abcdefghijklmnopqrstuvwxyz";
  // Runs parallel to letters: 'a' is 0x1E and 'z' is 0x2C. The codes follow the key rows, not the
  // alphabet, so they can't be computed from the letter.
  const uint8_t letterScans[] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  for (int i = 0; i < 26; ++i) {
    t[uint8_t(letters[i])] = letterScans[i];
    t[uint8_t(letters[i] - 'a' + 'A')] = letterScans[i];
  }
  // Each row of keys: unshifted, then shifted, then the scan codes.
  const char* plain = "1234567890-=[];'`\\,./ ";
  const char* shifted = "!@#$%^&*()_+{}:\"~|<>? ";
  const uint8_t scans[] = {0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C,
                           0x0D, 0x1A, 0x1B, 0x27, 0x28, 0x29, 0x2B, 0x33, 0x34, 0x35, 0x39};
  // The loop stops at the end of plain, so shifted and scans must keep the same 22 entries in the
  // same order. Index 14, for example, gives both ';' and ':' the code 0x27.
  for (int i = 0; plain[i] != 0; ++i) {
    t[uint8_t(plain[i])] = scans[i];
    t[uint8_t(shifted[i])] = scans[i];
  }
  return t;
}
constexpr std::array<uint8_t, 128> kCharacterScans = CharacterScans();

}  // namespace

// Answers for keys whose code doesn't come from a typed character. A keypad digit with Num Lock on
// matches nothing here and ends in nullopt, as letters do.
std::optional<PcKey> SpecialKey(SDL_Keycode key, uint16_t modifiers) {
  const bool shift = modifiers & KMOD_SHIFT;
  const bool ctrl = modifiers & KMOD_CTRL;
  const bool alt = modifiers & KMOD_ALT;
  const bool numLock = modifiers & KMOD_NUM;
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return PcKey{0x0D, 0x1C};
    case SDLK_ESCAPE:
      return PcKey{0x1B, 0x01};
    case SDLK_BACKSPACE:
      return PcKey{0x08, 0x0E};
    case SDLK_TAB:
      // Shift+Tab has no character, so only the scan code 0x0F tells a reader of the key what was
      // pressed.
      return shift ? PcKey{0x00, 0x0F} : PcKey{0x09, 0x0F};
    default:
      break;
  }
  for (const NavigationKey& n : kNavigation)
    if (key == n.Key || (key == n.Keypad && !numLock)) {
      // Ctrl+Left and Ctrl+Right have scan codes of their own.
      if (ctrl && n.Scan == 0x4B) return PcKey{0x00, 0x73};
      if (ctrl && n.Scan == 0x4D) return PcKey{0x00, 0x74};
      return PcKey{0x00, n.Scan};
    }
  // F1-F10 are 3Bh-44h, with Shift 54h-5Dh, Ctrl 5Eh-67h, Alt 68h-71h;
  // F11 and F12 sit apart at 85h-8Ch.
  if (key >= SDLK_F1 && key <= SDLK_F10) {
    const uint8_t i = uint8_t(key - SDLK_F1);
    // With several modifiers held, Alt wins over Ctrl and Ctrl over Shift. Shift+F3 gives 0x54 + 2
    // = 0x56.
    const uint8_t base = alt ? 0x68 : ctrl ? 0x5E : shift ? 0x54 : 0x3B;
    return PcKey{0x00, uint8_t(base + i)};
  }
  if (key == SDLK_F11 || key == SDLK_F12) {
    // The comparison yields 0 for F11 and 1 for F12, so Ctrl+F12 becomes 0x89 + 1 = 0x8A.
    const uint8_t i = key == SDLK_F12;
    const uint8_t base = alt ? 0x8B : ctrl ? 0x89 : shift ? 0x87 : 0x85;
    return PcKey{0x00, uint8_t(base + i)};
  }
  return std::nullopt;
}

uint8_t ScanOfPosition(SDL_Scancode s) {
  // SDL numbers the letter positions alphabetically, so the offset from A picks a character to
  // look up: position Q is 16 past A, becomes 'q' and gives 0x10.
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return kCharacterScans['a' + (s - SDL_SCANCODE_A)];
  // SDL puts 0 after 9, so the run covers 1 to 9 (0x02 to 0x0A) and 0 has its own case below.
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) return uint8_t(0x02 + (s - SDL_SCANCODE_1));
  switch (s) {
    case SDL_SCANCODE_0: return 0x0B;
    case SDL_SCANCODE_MINUS: return 0x0C;
    case SDL_SCANCODE_EQUALS: return 0x0D;
    case SDL_SCANCODE_LEFTBRACKET: return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET: return 0x1B;
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH: return 0x2B;
    case SDL_SCANCODE_SEMICOLON: return 0x27;
    case SDL_SCANCODE_APOSTROPHE: return 0x28;
    case SDL_SCANCODE_GRAVE: return 0x29;
    case SDL_SCANCODE_COMMA: return 0x33;
    case SDL_SCANCODE_PERIOD: return 0x34;
    case SDL_SCANCODE_SLASH: return 0x35;
    case SDL_SCANCODE_SPACE: return 0x39;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0x56;
    case SDL_SCANCODE_KP_DIVIDE: return 0x35;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x37;
    case SDL_SCANCODE_KP_MINUS: return 0x4A;
    case SDL_SCANCODE_KP_PLUS: return 0x4E;
    case SDL_SCANCODE_KP_7: return 0x47;
    case SDL_SCANCODE_KP_8: return 0x48;
    case SDL_SCANCODE_KP_9: return 0x49;
    case SDL_SCANCODE_KP_4: return 0x4B;
    case SDL_SCANCODE_KP_5: return 0x4C;
    case SDL_SCANCODE_KP_6: return 0x4D;
    case SDL_SCANCODE_KP_1: return 0x4F;
    case SDL_SCANCODE_KP_2: return 0x50;
    case SDL_SCANCODE_KP_3: return 0x51;
    case SDL_SCANCODE_KP_0: return 0x52;
    case SDL_SCANCODE_KP_PERIOD: return 0x53;
    // 0 stands for a position with no code in this table.
    default: return 0;
  }
}

uint8_t ScanOfCharacter(uint8_t character) {
  return character < 128 ? kCharacterScans[character] : 0;
}

std::vector<PcKey> WheelKeys(int notchesAway) {
  constexpr int RowsANotch = 3, Ring = 15;
  // The sign only chooses the arrow, and the size sets the count: 2 notches make 6 presses, 6
  // notches would make 18 and are cut to 15, and 0 gives an empty list.
  const int presses = std::min(Ring, RowsANotch * std::abs(notchesAway));
  return std::vector<PcKey>(std::size_t(presses), PcKey{0x00, uint8_t(notchesAway > 0 ? 0x48 : 0x50)});
}

int Cp437OfUnicode(char32_t codePoint) {
  // Printable ASCII is the same in both sets; control characters and 0x7F fall to the next line
  // and give -1.
  if (codePoint >= 0x20 && codePoint < 0x7F) return int(codePoint);
  if (codePoint < 0x80) return -1;
  // Built once, on the first call, by running Cp437ToUnicode over 0x80 to 0xFF. The search below
  // then inverts it, so the two directions can't drift apart.
  static const std::array<char32_t, 128> upper = [] {
    std::array<char32_t, 128> t{};
    for (int c = 0; c < 128; ++c) t[c] = Cp437ToUnicode(uint8_t(0x80 + c));
    return t;
  }();
  for (int c = 0; c < 128; ++c)
    if (upper[c] == codePoint) return 0x80 + c;
  return -1;
}

}  // namespace pc::window
