#include "platform/Machine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include "platform/MachineImpl.h"
#include "platform/Platform.h"
#include "platform/vga/VideoBios.h"

namespace pc {

bool KeyboardQuiet = false;
Machine::Impl* CurrentImpl = nullptr;

namespace {

Machine* CurrentMachine = nullptr;

void MakeCurrent(Machine* machine) {
  CurrentMachine = machine;
  CurrentImpl = machine != nullptr ? &machine->Internals() : nullptr;
  CurrentPools = machine != nullptr ? &machine->Internals().Memory.Cursor() : &Heap::NoCursor();
}

constexpr int64_t Millisecond = 1000000;
// Behind the host by more than this, the real clock gives up catching up.
constexpr int64_t ResynchroniseAfter = 1000 * Millisecond;
// A program waiting for a key on a still picture is woken at least this
// often (rounded to whole frames), so that what the machine cannot see, such
// as a program reading the BIOS tick count, is never far behind.
constexpr int64_t QuietWakeAfter = 1000 * Millisecond;
constexpr uint32_t TicksPerDay = 0x1800B0;
// An exception other than a program end is a fault of the machine, not of the program.
constexpr int InternalErrorExitCode = 70;

}  // namespace

// ---------------------------------------------------------------- BIOS handlers

void BiosIret() {}

void BiosTimerInterrupt() {
  Machine::Impl& m = Machine::Current().Internals();
  uint32_t ticks = m.Bios.Dword(BiosData::TickCount) + 1;
  if (ticks >= TicksPerDay) {
    ticks = 0;
    m.Bios.SetByte(BiosData::MidnightFlag, 1);
  }
  m.Bios.SetDword(BiosData::TickCount, ticks);
  m.Irq.Call(m.Irq.Get(Interrupts::UserTimerVector));
}

// ---------------------------------------------------------------- Impl

Machine::Impl::Impl(Machine& self, MachineConfig config)
    : Self(self), Config(std::move(config)), Fonts(LoadRomFonts(Config.Font, Config.FontDirectory)), Dos(Config) {}

void Machine::Impl::Boot() {
  Time.Reset(Config.RealClock, Config.Host);
  Bios.Clear();
  Kbd.Reset();
  Irq.Reset(&BiosTimerInterrupt, &BiosIret);
  PicMask = 0;
  Memory.Reset(Config.HeapBytes);
  Dos.Reset();
  RandomSeed = 0;
  CodePage.Page = CodePage437;
  CodePage.Has16 = CodePage.Has8 = false;
  SquarePixels = false;
  QuitRequested = false;
  PresentDue = false;
  Activity = ActivityAtIdle = 0;
  KeyTestedEmpty = QuietBefore = false;
  FramesShown = ShownWhenQuiet = 0;
  LastEnd = {};

  Vga.memory.ClearPlanes();
  VideoBiosSetMode(*this, 0x03);
  Vga.ResetFrameClock(0);
  Pit.Reset(0);
  WriteBootScreen();
}

void Machine::Impl::WriteBootScreen() {
  const std::string directory = Dos.CurrentDirectory();
  const std::string lines[] = {
      "Kestrel virtual PC, VGA, 640K",
      "",
      directory + ">" + Config.Command,
  };
  uint8_t* text = Vga.MappedText();
  int row = 0;
  for (const std::string& line : lines) {
    const std::size_t n = std::min<std::size_t>(line.size(), 80);
    for (std::size_t i = 0; i < n; ++i) text[(row * 80 + int(i)) * 2] = uint8_t(line[i]);
    ++row;
  }
  Registers r;
  r.AX = 0x0200;
  r.DX = uint16_t(row << 8);
  VideoBiosInt10(*this, r);
}

void Machine::Impl::Idle() {
  if (Watch != nullptr) Watch->OnIdle();
  if (Front != nullptr) Front->PollInput(Self);
  AdvanceTime();
  DeliverTimer();
  EndIdle();
}

void Machine::Impl::DeliverTimer() {
  if (PicMask & 0x01) return;
  Irq.Deliver();
}

void Machine::Impl::AdvanceTime() {
  const int64_t now = Time.Now();
  int64_t next = std::min(Vga.NextEvent(now), Pit.NextTick());
  if (Front != nullptr) next = std::min(next, Front->NextEvent(Self));
  next = std::max(next, now);

  if (Time.Real()) {
    int64_t host = Time.HostSinceBoot();
    if (host - next > ResynchroniseAfter) {
      // The program kept the machine from idling for a long time: rejoin
      // the host's time rather than replay every frame and tick missed.
      Time.Set(host);
      Pit.Resynchronise(host);
      if (HandleEvents(host)) Show();
      return;
    }
    // A program waiting for a key on a still picture: sleep through the
    // frames up to the next event that can change what it sees.
    const int64_t until = Quiet() ? QuietUntil(next) : next;
    if (until > host) {
      if (Front != nullptr) {
        Front->WaitUntil(Self, Time.HostDeadline(until));
        // A front end that does not wait (or woke for input that was no
        // key) must not make the program spin; one that now owes a
        // picture ends a sleep through frames at once.
        const bool woken = Kbd.ByteWaiting() || QuitRequested || (until > next && !Front->Settled());
        if (!woken) Time.SleepUntil(until);
      } else {
        Time.SleepUntil(until);
      }
      host = Time.HostSinceBoot();
      if (host < next) {
        // Woken early by input: let the program see it now.
        Time.Set(std::max(now, host));
        return;
      }
    }
    if (until > next) {
      RunEventsUntil(std::min(until, host));
      return;
    }
  }
  Time.Set(next);
  if (HandleEvents(next)) Show();
}

bool Machine::Impl::HandleEvents(int64_t now) {
  if (Vga.Advance(now)) {
    PresentDue = true;
    if (Watch != nullptr) Watch->OnRetraceStart();
  }
  // The DAC burst and the panning written inside the retrace belong to the
  // frame that follows it, so the front end is shown the picture only once
  // the retrace is over.
  bool show = false;
  if (PresentDue && now >= Vga.RetraceEnd()) {
    PresentDue = false;
    show = true;
  }
  if (Pit.Advance(now)) {
    Irq.RaiseTimer();
    if (Watch != nullptr) Watch->OnTimerTick();
  }
  return show;
}

bool Machine::Impl::Quiet() {
  const bool quiet = KeyTestedEmpty && Activity == ActivityAtIdle && !Kbd.ByteWaiting() &&
                     !QuitRequested && (Front == nullptr || Front->Settled());
  if (!quiet) {
    QuietBefore = false;
    return false;
  }
  // Text written straight into video memory passes no port: compare what
  // the screen shows with what it showed at the last Idle.
  bool same = QuietBefore;
  if (!Vga.GraphicsShown()) {
    const DisplayState d = Vga.Display();
    const std::size_t bytes = std::size_t(d.Columns) * std::size_t(d.Rows) * 2;
    if (QuietCells.size() != bytes || std::memcmp(QuietCells.data(), d.TextCells, bytes) != 0) {
      QuietCells.assign(d.TextCells, d.TextCells + bytes);
      same = false;
    }
  }
  if (!same) {
    QuietBefore = true;
    ShownWhenQuiet = FramesShown;
    return false;
  }
  // The last change must have reached the monitor before it sleeps.
  return FramesShown > ShownWhenQuiet;
}

// The next event that can change what the program sees, as machine time:
// host input aside, the next cursor or blink toggle, the front end's next
// event (a scripted wait's end, the time limit), a tick when the program
// hooked the timer; and after a second's worth of frames at most. Never
// before next.
int64_t Machine::Impl::QuietUntil(int64_t next) const {
  const int64_t frameNs = std::max<int64_t>(1, Vga.Timing().FrameNs);
  int64_t until = Vga.ShownAt(Vga.Frames() + uint64_t(std::max<int64_t>(1, QuietWakeAfter / frameNs)));
  const uint64_t phase = Vga.NextPhaseChange();
  if (phase != VgaAdapter::NoPhaseChange) until = std::min(until, Vga.ShownAt(phase));
  if (Front != nullptr) until = std::min(until, Front->NextEvent(Self));
  const bool timerHooked = Irq.Get(Interrupts::TimerVector) != &BiosTimerInterrupt ||
                           Irq.Get(Interrupts::UserTimerVector) != &BiosIret;
  if (timerHooked) until = std::min(until, Pit.NextTick());
  return std::max(until, next);
}

// Every event up to until, in order and exactly as one Idle each would
// handle it, the BIOS's timer interrupt included; the picture, which has not
// changed on the way, is shown once at the end.
void Machine::Impl::RunEventsUntil(int64_t until) {
  bool show = false;
  for (;;) {
    const int64_t event = std::min(Vga.NextEvent(Time.Now()), Pit.NextTick());
    if (event > until) break;
    Time.Set(event);
    show = HandleEvents(event) || show;
    DeliverTimer();
  }
  Time.Set(until);
  if (show) Show();
}

void Machine::Impl::Show() {
  ++FramesShown;
  if (Front != nullptr) Front->Present(Self);
}

void Machine::Impl::WakeKeyboard() { KeyboardQuiet = false; }

void Machine::Impl::EndIdle() {
  WakeKeyboard();
  KeyTestedEmpty = false;
  ActivityAtIdle = Activity;
}

bool Machine::Impl::KeyWaiting() {
  if (Kbd.ByteWaiting()) return true;
  if (QuitRequested) {
    Kbd.Push(0x1B, 0x01);
    return true;
  }
  KeyTestedEmpty = true;
  if (Front != nullptr) Front->KeyboardEmpty(Self);
  // Nothing can arrive before the next Idle or PushKey, which disarm this;
  // the host is looked at again when the program idles.
  KeyboardQuiet = true;
  return false;
}

uint8_t Machine::Impl::ReadKey() {
  while (!KeyWaiting()) Idle();
  const uint8_t code = Kbd.TakeByte();
  if (Watch != nullptr) Watch->OnKeyRead(code);
  return code;
}

uint8_t Machine::Impl::InPort(uint16_t port) {
  Touch();
  uint8_t value = 0xFF;
  if (VgaAdapter::Handles(port)) {
    value = Vga.ReadPort(port, Time.Now());
  } else if (port == 0x21) {
    value = PicMask;
  } else if (port == 0x20) {
    value = 0x00;
  }
  if (Watch != nullptr) Watch->OnPortRead(port, value);
  return value;
}

void Machine::Impl::OutPortOther(uint16_t port, uint8_t value) {
  if (VgaAdapter::Handles(port)) {
    Vga.WritePort(port, value);
  } else if (port == 0x21) {
    PicMask = value;
  }
}

uint8_t* Machine::Impl::RealPointer(uint16_t segment, uint16_t offset) {
  const uint32_t linear = uint32_t(segment) * 16 + offset;
  if (linear >= 0x400 && linear < 0x400 + BiosData::Size) return Bios.Bytes() + (linear - 0x400);
  if (linear >= 0xB0000 && linear < 0xB8000) return Vga.memory.MonoText() + (linear - 0xB0000);
  if (linear >= 0xB8000 && linear < 0xC0000) return Vga.memory.ColourText() + (linear - 0xB8000);
  char where[16];
  std::snprintf(where, sizeof where, "%04X:%04X", segment, offset);
  RunTimeError(216, std::string("memory access outside the BIOS data and text memory at ") + where);
}

// ---------------------------------------------------------------- Machine

Machine::Machine(MachineConfig config) : impl_(std::make_unique<Impl>(*this, std::move(config))) {}

Machine::~Machine() {
  if (CurrentMachine == this) {
    MakeCurrent(nullptr);
    KeyboardQuiet = false;
  }
}

void Machine::SetFrontEnd(FrontEnd* frontEnd) { impl_->Front = frontEnd; }
void Machine::SetProbe(Probe* probe) { impl_->Watch = probe; }

void Machine::Boot() {
  MakeCurrent(this);
  impl_->WakeKeyboard();
  impl_->Boot();
}

int Machine::Run(void (*program)()) {
  Impl& m = *impl_;
  MakeCurrent(this);
  impl_->WakeKeyboard();
  ProgramEnd end;
  bool started = false;
  try {
    m.Boot();
    if (m.Front != nullptr) m.Front->Start(*this);
    started = true;
    program();
  } catch (const ProgramEnd& e) {
    end = e;
  } catch (const std::exception& e) {
    end = {InternalErrorExitCode, std::string("internal error: ") + e.what()};
  } catch (...) {
    end = {InternalErrorExitCode, "internal error"};
  }
  m.LastEnd = end;
  if (started && m.Front != nullptr) m.Front->Stop(*this, end);
  return end.ExitCode;
}

const ProgramEnd& Machine::LastEnd() const { return impl_->LastEnd; }

int64_t Machine::Now() const { return impl_->Time.Now(); }
uint64_t Machine::Frames() const { return impl_->Vga.Frames(); }
uint32_t Machine::BiosTicks() const { return impl_->Bios.Dword(BiosData::TickCount); }

void Machine::PushKey(uint8_t character, uint8_t scanCode) {
  impl_->Kbd.Push(character, scanCode);
  impl_->WakeKeyboard();
}
bool Machine::KeyBufferEmpty() const { return !impl_->Kbd.ByteWaiting(); }
void Machine::RequestQuit() {
  impl_->QuitRequested = true;
  impl_->WakeKeyboard();
}

DisplayState Machine::Display() const {
  DisplayState d = impl_->Vga.Display();
  d.SquarePixels = impl_->SquarePixels;
  return d;
}
bool Machine::InGraphicsMode() const { return impl_->Vga.GraphicsShown(); }
uint8_t* Machine::TextMemory() { return impl_->Vga.MappedText(); }
const uint8_t* Machine::Dac() const { return impl_->Vga.dac.Data(); }
const uint8_t* Machine::Plane(int plane) const { return impl_->Vga.memory.Plane(plane); }
uint8_t Machine::Sequencer(uint8_t index) const { return impl_->Vga.seq.Get(index); }
uint8_t Machine::Crtc(uint8_t index) const { return impl_->Vga.crtc.Get(index); }
uint8_t Machine::AttributeRegister(uint8_t index) const { return impl_->Vga.attr.Get(index); }
uint8_t Machine::GraphicsRegister(uint8_t index) const { return impl_->Vga.gc.Get(index); }
uint8_t Machine::MiscOutput() const { return impl_->Vga.MiscOutput(); }
bool Machine::InterruptsEnabled() const { return impl_->Irq.Enabled(); }
void* Machine::InterruptVector(uint8_t number) const { return reinterpret_cast<void*>(impl_->Irq.Get(number)); }

std::vector<uint8_t> Machine::ShownTextCells() const {
  const DisplayState d = impl_->Vga.Display();
  if (d.Graphics) {
    // No text on the monitor: the text memory as the BIOS last laid it out.
    const uint8_t* cells = impl_->Vga.memory.ColourText();
    return {cells, cells + 80 * (impl_->Bios.Byte(BiosData::RowsMinusOne) + 1) * 2};
  }
  return {d.TextCells, d.TextCells + d.Columns * d.Rows * 2};
}

std::size_t Machine::HeapUsed() const { return impl_->Memory.Used(); }
std::size_t Machine::HeapBudget() const { return impl_->Memory.Budget(); }
std::string Machine::HostPathOf(const std::string& dosPath) const { return impl_->Dos.HostPathOf(dosPath); }
std::string Machine::DosPathOf(const std::string& hostPath) const { return impl_->Dos.DosPathOfHost(hostPath); }
std::string Machine::CurrentDosDirectory() const { return impl_->Dos.CurrentDirectory(); }
const std::vector<std::string>& Machine::DriveNotices() const { return impl_->Dos.Notices(); }

const MachineConfig& Machine::Config() const { return impl_->Config; }
const RomFonts& Machine::Fonts() const { return impl_->Fonts; }

Machine& Machine::Current() {
  if (CurrentMachine == nullptr) throw std::logic_error("no machine is running");
  return *CurrentMachine;
}

}  // namespace pc
