// The program's spine: settings, the main screen and the services the
// viewers share with the main loop.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct SettingsRecord {
  uint8_t ModeIndex = 8;
  uint8_t CellSize = 4;
  bool Pause = false;
  uint16_t Bps = 0;
  uint8_t Model = 0;  // 0 Viewer, 1 Reader
  bool ShowExtendedDescription = true;
  bool BackgroundIntensity = false;
};

constexpr int ScreenBytes = 8000;  // 80 x 50 cells of (character, attribute)

extern SettingsRecord Settings;
extern uint8_t MainScreen[ScreenBytes];
extern uint16_t VideoSegment;
extern uint16_t StartVideoMode;
extern std::string StartDirectory;
extern uint8_t CursorColumn;
extern uint8_t CursorRow;

void WriteText(int column, int row, std::string_view text, uint8_t foreground, uint8_t background);
void ShowMainScreen();
void HideCursor();
void ShowCursor();
void ApplyBit7(bool brightBackgrounds);

// The whole program.
void KestrelMain();
