// The settings the main loop changes and hands to the viewers, and the
// directory the run started in.
#pragma once

#include <cstdint>
#include <string>

struct SettingsRecord {
  uint8_t ModeIndex = 8;
  uint8_t CellSize = 4;
  bool Pause = false;
  uint16_t Bps = 0;
  uint8_t Model = 0;  // 0 Viewer, 1 Reader
  bool ShowExtendedDescription = true;
  bool BackgroundIntensity = false;
};

extern SettingsRecord Settings;
// Where the browser goes back to when a drive cannot say where it is.
extern std::string StartDirectory;
