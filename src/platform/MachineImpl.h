// Inside the Machine: every device, and the glue that Idle and the platform
// services run on: the motherboard. Key scripts, captures and time limits
// belong to a front end (host/script/ScriptedFrontEnd.h). Device owners (DOS)
// reach their part through Machine::Current().Internals().
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/BiosData.h"
#include "platform/Clock.h"
#include "platform/Heap.h"
#include "platform/Interrupts.h"
#include "platform/Keyboard.h"
#include "platform/Machine.h"
#include "platform/Timer.h"
#include "platform/dos/DosDevice.h"
#include "platform/vga/VgaAdapter.h"

namespace pc {

struct Machine::Impl {
  Impl(Machine& self, MachineConfig config);

  Machine& Self;
  MachineConfig Config;
  RomFonts Fonts;  // the video BIOS's ROM
  // The DOS's code page: what DISPLAY.SYS has the video BIOS load in place
  // of the ROM's glyphs, at the heights it has them for.
  struct CodePageGlyphs {
    uint16_t Page = CodePage437;
    bool Has16 = false, Has8 = false;
    std::array<uint8_t, 256 * 16> Font8x16{};
    std::array<uint8_t, 256 * 8> Font8x8{};
  };
  CodePageGlyphs CodePage;
  // The glyphs a text mode of this height gets: the code page's, else the ROM's.
  const uint8_t* TextFont(int height) const {
    if (height == 8) return CodePage.Has8 ? CodePage.Font8x8.data() : Fonts.Font8x8.data();
    return CodePage.Has16 ? CodePage.Font8x16.data() : Fonts.Font8x16.data();
  }
  // The monitor's 1:1 setting (SetMonitorSquarePixels).
  bool SquarePixels = false;

  Clock Time;
  VgaAdapter Vga;
  Timer Pit;
  Interrupts Irq;
  uint8_t PicMask = 0;  // port 21h: bit 0 masks IRQ 0
  BiosData Bios;
  Keyboard Kbd{Bios};
  Heap Memory;
  DosDevice Dos;

  FrontEnd* Front = nullptr;
  Probe* Watch = nullptr;

  ProgramEnd LastEnd;
  uint32_t RandomSeed = 0;
  bool QuitRequested = false;
  bool PresentDue = false;  // a retrace began; the frame goes out when it ends
  void WakeKeyboard();  // key tests must ask the machine again
  void EndIdle();

  // What lets the real clock sleep through frames. Activity counts the
  // program's calls that can change the picture or watch the time: port
  // reads and writes, VGA memory, the video BIOS, interrupt vectors and the
  // interrupt flag. A program that since the last Idle only found the
  // keyboard empty, twice in a row with the same text on the screen, is
  // waiting for a key on a still picture.
  uint64_t Activity = 0;
  void Touch() { ++Activity; }
  uint64_t ActivityAtIdle = 0;
  bool KeyTestedEmpty = false;  // since the last Idle
  bool QuietBefore = false;     // the last Idle was quiet; QuietCells is what it showed
  std::vector<uint8_t> QuietCells;
  uint64_t FramesShown = 0;     // frames whose retrace has ended
  uint64_t ShownWhenQuiet = 0;  // FramesShown when the screen was last found changed

  void Boot();
  void Idle();
  bool KeyWaiting();
  uint8_t ReadKey();
  uint8_t InPort(uint16_t port);
  // Inline for the DAC's data port, most of the program's writes (a palette
  // fade writes 768 bytes a frame); the other ports out of line.
  void OutPort(uint16_t port, uint8_t value) {
    Touch();
    if (Watch != nullptr) Watch->OnPortWrite(port, value);
    if (port == VgaAdapter::DacData) {
      Vga.dac.WriteData(value);
      return;
    }
    OutPortOther(port, value);
  }
  // REP OUTSB. Unwatched, a burst to the DAC goes to it without a test per
  // byte; watched, each byte is a write of its own, as the probe expects.
  void OutPortBytes(uint16_t port, const uint8_t* bytes, std::size_t count) {
    if (Watch == nullptr && port == VgaAdapter::DacData) {
      Activity += count;
      Vga.dac.WriteDataRun(bytes, count);
      return;
    }
    for (std::size_t i = 0; i < count; ++i) OutPort(port, bytes[i]);
  }
  uint8_t* RealPointer(uint16_t segment, uint16_t offset);
  void DeliverTimer();

 private:
  void OutPortOther(uint16_t port, uint8_t value);
  void WriteBootScreen();
  void AdvanceTime();
  // Handles the events due at now; true when a frame is to be shown.
  bool HandleEvents(int64_t now);
  bool Quiet();
  int64_t QuietUntil(int64_t next) const;
  void RunEventsUntil(int64_t until);
  void Show();  // a frame's retrace has ended: the front end is shown it
};

// The Impl of the machine that is current (Machine::Current()); null when
// none is, for the platform services, which look it up on every call.
extern Machine::Impl* CurrentImpl;

// The BIOS's own handlers.
void BiosTimerInterrupt();  // INT 8: the tick count at 0040:006C, then INT 1Ch
void BiosIret();            // an interrupt nobody took

}  // namespace pc
