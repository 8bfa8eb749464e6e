// What a SAUCE record asks of the screen that shows its picture, for the
// files drawn as text (ANSI and ASCII): bright backgrounds, 8-pixel letters,
// square pixels, the 50-row mode and a code page. The user can turn them off
// for a whole run (KESTREL_SAUCE=OFF in the environment).
#pragma once

#include <cstdint>
#include <string_view>

#include "screen/Sauce.h"

struct SauceHints {
  bool Ice = false;           // attribute bit 7 a bright background
  bool EightDots = false;     // 8-pixel letters, a 640-dot line
  bool SquarePixels = false;  // shown unstretched
  bool Stretched = false;     // asks for the tube's 4:3 outright
  bool FiftyRows = false;     // "IBM VGA50": the 8x8 letters of the 50-row mode
  uint16_t CodePage = 437;    // "IBM VGA nnn"
};

// The hints of a record; none for a kind of file they do not apply to.
SauceHints HintsOf(const SauceRecord& record);

// A font name of the IBM VGA family: whether it names the 50-row font, and
// its code page (437 when it gives none). False for any other name (EGA,
// Amiga, C64, Atari fonts): those are drawn in the VGA's own 437 letters.
bool ParseVgaFontName(std::string_view name, bool& fiftyRows, uint16_t& codePage);

// Whether the run takes the hints: the environment, read once at start-up.
extern bool SauceHintsOn;
void ReadSauceSetting();

// The hints of a file's record (null for none), none when the hints are off.
SauceHints HintsTaken(const SauceRecord* record);

// Once the viewer's text mode is set: the letters' width, the code page and
// the monitor as the hints ask. Bit 7 stays the caller's. UndoTextHints puts
// back what ApplyTextHints changed, and nothing else.
void ApplyTextHints(const SauceHints& hints);
void UndoTextHints(const SauceHints& hints);

// The VGA's character clock: 8 or 9 dots a character, as a VGA program sets
// it for 640- or 720-dot text.
void SetCharacterDots(bool eightDots);
