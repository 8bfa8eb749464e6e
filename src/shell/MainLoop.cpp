#include <cstring>
#include <string>
#include <string_view>

#include "browser/DirectoryList.h"
#include "browser/ListWindow.h"
#include "browser/Masks.h"
#include "cells/Blend.h"
#include "gfxview/GraphicsView.h"
#include "platform/Platform.h"
#include "screen/Cursor.h"
#include "screen/DisplayModes.h"
#include "screen/Keys.h"
#include "screen/MainScreen.h"
#include "screen/Palette.h"
#include "screen/SauceHints.h"
#include "screen/Settings.h"
#include "screen/VgaPorts.h"
#include "shell/Help.h"
#include "shell/Shell.h"
#include "shell/StatusLine.h"
#include "shell/screens/Screens.h"
#include "textview/TextView.h"
#include "vga/Vga.h"

uint16_t StartVideoMode = TextMode80x25;
uint8_t CursorColumn = 1;
uint8_t CursorRow = 1;

namespace {

constexpr int ExitScreenBytes = 4000;     // 80 x 25
constexpr int ExitBannerBytes = 1760;     // rows 1-11
constexpr uint8_t MonochromeMode = 7;
constexpr uint16_t MaxSpeed = 57600;
constexpr uint16_t MinSpeed = 300;
constexpr uint16_t SpeedStep = 100;

uint8_t ExitScreen[ExitScreenBytes];
uint8_t KeyCode;

void Redraw() {
  WaitVerticalRetrace();
  ShowMainScreen();
}

void Startup() {
  Registers r;
  r.AX = 0x1017;
  r.BX = 0;
  r.CX = 256;
  r.EsDx = SavedPalette;
  Int10(r);

  HideCursor();
  FadeToRed();
  StartVideoMode = GetTextMode();
  Settings = SettingsRecord{};
  VideoSegment = *RealPointer(BiosDataSegment, BiosVideoModeOffset) == MonochromeMode ? MonoTextSegment
                                                                                        : ColourTextSegment;
  Settings.BackgroundIntensity = false;
  ApplyBit7(false);
  DosGetCurrentDirectory(0, StartDirectory);

  uint8_t column = 1, row = 1;
  GetCursorPosition(column, row);
  CursorColumn = column;
  // Never inside the 11-row banner.
  CursorRow = row - 1 <= 11 ? 12 : uint8_t(row - 1);

  std::memcpy(ExitScreen + ExitBannerBytes, RealPointer(VideoSegment, ExitBannerBytes),
              ExitScreenBytes - ExitBannerBytes);
  std::memcpy(ExitScreen, ExitBanner, ExitBannerBytes);

  ReadSauceSetting();
  LoadMasks();
  BuildDirectoryList();
  SetTextMode(TextMode80x50);
  // The mode set brings the default cursor back; it must not blink over the logo.
  HideCursor();
  std::memcpy(MainScreen, MainScreenArt, ScreenBytes);
  DrawListWindow();
  ShowMainScreen();
  FadeToSaved();
}

// The list shows at most 12 characters of "<" name ">", so a long name may
// have lost its last letter. The directory meant is the one subdirectory
// that the list would show under the same text; none or several: stay.
bool EnterCutDirectory(std::string_view shown) {
  std::string found;
  int matches = 0;
  SearchRec rec;
  for (uint8_t err = DosFindFirst("*.*", AttrDirectory, rec); err == DosOk; err = DosFindNext(rec)) {
    if (rec.Attr != AttrDirectory || rec.Name == ".") continue;
    const ShortText<12> asListed("<" + rec.Name + ">");
    if (asListed == shown) {
      found = rec.Name;
      ++matches;
    }
  }
  return matches == 1 && DosChangeDirectory(found) == DosOk;
}

void OpenSelected() {
  const FileEntry* selected = ListWindow.Selected;
  // An empty list selects its tail, which names nothing to open.
  if (selected == nullptr || selected->Name == TailName) return;
  const std::string name = selected->Name.Str();
  if (!name.empty() && (name[0] == '<' || name[0] == '[')) {
    const std::string target = name.size() >= 2 ? name.substr(1, name.size() - 2) : std::string();
    bool changed = DosChangeDirectory(target) == DosOk;
    if (!changed && name[0] == '<') changed = EnterCutDirectory(name);
    if (!changed) return;
    FreeDirectoryList();
    BuildDirectoryList();
    DrawListWindow();
    ShowMainScreen();
    return;
  }
  if (DisplayModes[Settings.ModeIndex].Text)
    ViewText(name, Settings.Pause, Settings.ModeIndex, Settings.Bps, Settings.Model);
  else
    ViewGraphics(name, Settings.ModeIndex, Settings.CellSize, Settings.Bps, Settings.Model);
  ShowMainScreen();
  FadeToSaved();
}

void NextDisplayMode() {
  uint8_t mode = Settings.ModeIndex;
  do {
    mode = uint8_t(mode + 1 == DisplayModeCount ? 0 : mode + 1);
  } while (!DisplayModes[mode].Offered);
  Settings.ModeIndex = mode;
  WriteModeField();
  if (mode == 0 || mode == 8) WriteFontField();
}

void MoveList(void (*move)()) {
  move();
  DrawListWindow();
  Redraw();
}

void Act(uint8_t code) {
  switch (code) {
    case KeyCodes::Up: MoveList(MoveUp); break;
    case KeyCodes::Down: MoveList(MoveDown); break;
    case KeyCodes::PgUp: MoveList(PageUp); break;
    case KeyCodes::PgDn: MoveList(PageDown); break;
    case KeyCodes::Home: MoveList(MoveHome); break;
    case KeyCodes::End: MoveList(MoveEnd); break;
    case KeyCodes::Enter: OpenSelected(); break;
    case KeyCodes::F1: KeyCode = ShowHelp(); break;
    case KeyCodes::F2:
      NextDisplayMode();
      Redraw();
      break;
    case KeyCodes::F3:
      if (DisplayModes[Settings.ModeIndex].Text) break;
      Settings.CellSize = Settings.CellSize + 1 == 5 ? 0 : uint8_t(Settings.CellSize + 1);
      WriteFontField();
      Redraw();
      break;
    case KeyCodes::F4:
      Settings.Pause = !Settings.Pause;
      WritePauseField();
      Redraw();
      break;
    case KeyCodes::F5:
      Settings.Bps = NextLowerSpeed(Settings.Bps);
      WriteBpsField();
      Redraw();
      break;
    case KeyCodes::F6:
      Settings.Model = Settings.Model + 1 == 2 ? 0 : uint8_t(Settings.Model + 1);
      WriteModelField();
      Redraw();
      break;
    case KeyCodes::F7:
      Settings.ShowExtendedDescription = !Settings.ShowExtendedDescription;
      WriteQuillField();
      DrawListWindow();
      Redraw();
      break;
    case KeyCodes::F8:
      Settings.BackgroundIntensity = !Settings.BackgroundIntensity;
      ApplyBit7(Settings.BackgroundIntensity);
      WriteFontField();
      Redraw();
      break;
    case KeyCodes::Plus:
      if (Settings.Bps == 0)
        Settings.Bps = MaxSpeed;
      else if (Settings.Bps != MaxSpeed)
        Settings.Bps = uint16_t(Settings.Bps + SpeedStep);
      WriteBpsField();
      Redraw();
      break;
    case KeyCodes::Minus:
      if (Settings.Bps == 0)
        Settings.Bps = MinSpeed;
      else if (Settings.Bps != MinSpeed)
        Settings.Bps = uint16_t(Settings.Bps - SpeedStep);
      WriteBpsField();
      Redraw();
      break;
    default: break;
  }
}

[[noreturn]] void Exit() {
  FadeToRed();
  SetTextMode(StartVideoMode);
  std::memcpy(RealPointer(VideoSegment, 0), ExitScreen, ExitScreenBytes);
  FadeToSaved();
  // Should the start directory have gone, the user is left where the
  // program was; the way out stays clean either way.
  DosChangeDirectory(StartDirectory);
  Settings.BackgroundIntensity = false;
  ApplyBit7(false);
  ShowCursor();
  SetCursorPosition(CursorColumn, CursorRow);
  DosExit(0);
}

// Every global of the program as at its start, so that one process can hold
// many runs: no setting, screen or viewer state of an earlier run, and no
// pointer into its heap, which is gone.
void ResetProgram() {
  ResetPalettes();
  Settings = SettingsRecord{};
  std::memset(MainScreen, 0, sizeof MainScreen);
  std::memset(ExitScreen, 0, sizeof ExitScreen);
  VideoSegment = ColourTextSegment;
  StartVideoMode = TextMode80x25;
  StartDirectory.clear();
  CursorColumn = 1;
  CursorRow = 1;
  KeyCode = 0;
  MaskList = nullptr;
  ResetDirectoryList();
  ResetTickWait();
  TextViewer = TextViewerRecord{};
  GraphicsViewer = GraphicsViewerRecord{};
  ResetBlendTable();
  ResetVgaState();  // no mode of an earlier run is in force
  SauceHintsOn = true;
}

}  // namespace

void KestrelMain() {
  ResetProgram();
  Startup();
  for (;;) {
    KeyCode = ReadKeyCode();
    Act(KeyCode);
    if (KeyCode == KeyCodes::Esc) break;
  }
  Exit();
}
