// The virtual PC: one Machine owns every device. The program reaches it only
// through platform/Platform.h, which acts on the machine that is running.
// The launcher, the front ends and the tests use this header. How time
// passes and how frames and keys travel: docs/ARCHITECTURE.md.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Display.h"
#include "platform/vga/RomFonts.h"

namespace pc {

class Machine;
class HostClock;

// Ends a run: thrown by DosExit and RunTimeError, caught by Machine::Run.
struct ProgramEnd {
  int ExitCode = 0;
  std::string Message;  // empty for a normal end; else "Runtime error N" and what failed
};

// A memory file's bytes, shared by every copy of the configuration and
// every open of the file: a large picture is held once.
class SharedBytes {
 public:
  SharedBytes() : SharedBytes(std::string()) {}
  SharedBytes(std::string bytes) : bytes_(std::make_shared<const std::string>(std::move(bytes))) {}
  SharedBytes(const char* bytes) : SharedBytes(std::string(bytes)) {}
  SharedBytes(std::shared_ptr<const std::string> bytes)
      : bytes_(bytes != nullptr ? std::move(bytes) : std::make_shared<const std::string>()) {}
  const std::string& Str() const { return *bytes_; }
  const std::shared_ptr<const std::string>& Shared() const { return bytes_; }

 private:
  std::shared_ptr<const std::string> bytes_;
};

// A file that exists only inside the machine: nothing of it is on the host.
struct MemoryFile {
  std::string Directory;  // canonical host directory it shows in
  std::string Name;       // its DOS name there ("KESTREL.MSK")
  SharedBytes Bytes;
  // Listed in its directory, as a file there, and opened as often as asked:
  // a picture that comes from no file of the host.
  bool Listed = false;
  uint32_t Time = 0;  // packed DOS date and time, for the listing
};

struct MachineConfig {
  // Drive letter to host directory. C: is "/" unless given here.
  std::vector<std::pair<char, std::string>> Mounts;
  // Drive letter to ZIP archive (a host file), each a read-only drive. An
  // archive that cannot be read stops the machine from being built.
  std::vector<std::pair<char, std::string>> Archives;
  // Host directory the program starts in; empty means the process's current one.
  // It must lie inside a drive.
  std::string StartDirectory;
  // A drive of Archives to start in, at its root, in place of StartDirectory; 0: none.
  char StartDrive = 0;
  bool RealClock = false;
  std::size_t HeapBytes = 256u << 20;
  // Host PATH for the DOS environment; empty means the process's PATH.
  std::string HostPath;
  bool HostPathSet = false;  // use HostPath even when empty
  // More variables of the DOS environment (names in capitals), as SET
  // would put them there before the program starts.
  std::vector<std::pair<std::string, std::string>> Environment;
  // The command shown at the DOS prompt on the boot screen.
  std::string Command = "KESTREL";
  // Found by name (file search, open) in front of a host file of the same
  // name, but never listed unless Listed; each other one is opened once per
  // boot, after which the host's file, if any, shows through again.
  std::vector<MemoryFile> MemoryFiles;
  // The DOS answers the long-name functions (INT 21h AX=71xxh), as Windows 95
  // and later DOS boxes do; false: a plain DOS that knows only 8.3 names.
  bool LongNames = true;
  // The ROM fonts: the VGA's, read from the console fonts in FontDirectory
  // (empty: the system's) as the machine is built, or Kestrel's own.
  FontChoice Font = FontChoice::Vga;
  std::string FontDirectory;
  // The host's time for the real clock; null for the system's monotonic
  // clock. Not owned.
  HostClock* Host = nullptr;
};

// Optional observer for tests and tools. All callbacks run on the machine thread.
class Probe {
 public:
  virtual ~Probe() = default;
  virtual void OnPortWrite(uint16_t /*port*/, uint8_t /*value*/) {}
  virtual void OnPortRead(uint16_t /*port*/, uint8_t /*value*/) {}
  virtual void OnIdle() {}
  virtual void OnRetraceStart() {}  // a vertical retrace begins (the start address is latched)
  virtual void OnTimerTick() {}
  virtual void OnKeyRead(uint8_t /*code*/) {}
  virtual void OnInt10(uint16_t /*ax*/) {}
};

// A front end shows frames and feeds the keyboard. A key script is one too
// (host/script/ScriptedFrontEnd.h), around the front end that shows the frames.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // Run starts it after the boot and before the program; a ProgramEnd it
  // throws ends the run there.
  virtual void Start(Machine&) {}
  // Once a frame, when its vertical retrace ends: the picture to show.
  virtual void Present(Machine&) {}
  // At the start of every Idle: take pending host input without blocking.
  // A ProgramEnd thrown here ends the run.
  virtual void PollInput(Machine&) {}
  // Real clock: sleep until the host monotonic time (ns) reaches deadline,
  // taking input as it comes. Return early only if input arrived or the
  // front end stopped being Settled.
  virtual void WaitUntil(Machine&, int64_t /*deadlineNs*/) {}
  // Real clock: false while the front end still owes the monitor a picture
  // (a frame it dropped, a redraw after a resize). While the program waits
  // for a key on a still screen the machine sleeps through frames without
  // presenting them, but only when this is true.
  virtual bool Settled() const { return true; }
  // A key test of the program found the keyboard empty.
  virtual void KeyboardEmpty(Machine&) {}
  // Machine time (ns) of an event of the front end's own (the end of a
  // scripted wait): Idle steps no further than it.
  virtual int64_t NextEvent(const Machine&) const { return INT64_MAX; }
  // The program has ended: restore the terminal, close the window.
  virtual void Stop(Machine&, const ProgramEnd&) {}
};

class Machine {
 public:
  explicit Machine(MachineConfig config = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  void SetFrontEnd(FrontEnd* frontEnd);  // not owned; none = nothing shown, no keys
  void SetProbe(Probe* probe);           // not owned

  // Boots (DOS prompt screen, cursor on the next row, 80x25 text), runs the
  // program with this machine current, returns its exit code. A run-time
  // error's message is in LastEnd().
  int Run(void (*program)());
  const ProgramEnd& LastEnd() const;

  // Boot without running a program: for tests that call platform services
  // directly. The machine stays current until it is destroyed.
  void Boot();

  // ---- time
  int64_t Now() const;        // machine time in ns since boot
  uint64_t Frames() const;    // vertical retraces since boot
  uint32_t BiosTicks() const; // the BIOS tick count at 0040:006C

  // ---- keyboard: what a front end or a test types
  void PushKey(uint8_t character, uint8_t scanCode);
  void PushExtendedKey(uint8_t scanCode) { PushKey(0, scanCode); }
  bool KeyBufferEmpty() const;
  // A window closed or the terminal hung up: the front end asks to quit.
  void RequestQuit();

  // ---- what the monitor shows
  DisplayState Display() const;
  bool InGraphicsMode() const;
  uint8_t* TextMemory();  // 32 KiB at B800h (B000h in mode 7)
  // What screen: writes: the (character, attribute) cells of the rows shown;
  // in a graphics mode the BIOS rows of B800h.
  std::vector<uint8_t> ShownTextCells() const;
  const uint8_t* Dac() const;  // 768 bytes
  const uint8_t* Plane(int plane) const;  // 65536 bytes
  uint8_t Sequencer(uint8_t index) const;
  uint8_t Crtc(uint8_t index) const;
  uint8_t AttributeRegister(uint8_t index) const;
  uint8_t GraphicsRegister(uint8_t index) const;
  uint8_t MiscOutput() const;
  bool InterruptsEnabled() const;
  void* InterruptVector(uint8_t number) const;

  // ---- heap and DOS
  std::size_t HeapUsed() const;
  std::size_t HeapBudget() const;
  // Host path of a DOS path ("C:\ART\X.ANS"), empty when none.
  std::string HostPathOf(const std::string& dosPath) const;
  // DOS path of a host file or directory ("C:\ART\X.ANS"), empty when DOS
  // cannot reach it.
  std::string DosPathOf(const std::string& hostPath) const;
  std::string CurrentDosDirectory() const;
  // What the drives found worth telling the user as they were mounted (the
  // entries an archive leaves out), one line each.
  const std::vector<std::string>& DriveNotices() const;

  const MachineConfig& Config() const;
  // The fonts in the video BIOS's ROM, and whether the VGA's could be read.
  const RomFonts& Fonts() const;

  // The machine that runs now (platform services act on it).
  static Machine& Current();

  struct Impl;
  Impl& Internals() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace pc
