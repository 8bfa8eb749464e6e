// The platform services of Platform.h (all but the DOS file system, which
// lives with the DOS device), acting on the machine that runs now.
#include <string>

#include "platform/MachineImpl.h"
#include "platform/Platform.h"
#include "platform/vga/VideoBios.h"

namespace {

// Inline and without a call: the program makes hundreds of thousands of
// these calls a run (a palette fade alone writes 768 bytes a frame).
pc::Machine::Impl& M() {
  if (pc::CurrentImpl == nullptr) [[unlikely]]
    return pc::Machine::Current().Internals();  // throws: no machine is running
  return *pc::CurrentImpl;
}
// For the calls that can change the picture or watch the time.
pc::Machine::Impl& Touched() {
  pc::Machine::Impl& m = M();
  m.Touch();
  return m;
}

}  // namespace

void Idle() { M().Idle(); }

void DisableInterrupts() { Touched().Irq.Disable(); }
void EnableInterrupts() { Touched().Irq.Enable(); }

uint8_t InPort(uint16_t port) { return M().InPort(port); }
void OutPort(uint16_t port, uint8_t value) { M().OutPort(port, value); }
void OutPortBytes(uint16_t port, const uint8_t* bytes, std::size_t count) { M().OutPortBytes(port, bytes, count); }
// The low byte goes out first, so that an index/data pair has its index selected before the data
// arrives. OutPortW(0x3C4, 0x0F02) writes 02h to port 3C4h, then 0Fh to 3C5h.
void OutPortW(uint16_t port, uint16_t value) {
  pc::Machine::Impl& m = M();
  m.OutPort(port, uint8_t(value));
  m.OutPort(uint16_t(port + 1), uint8_t(value >> 8));
}

uint8_t* RealPointer(uint16_t segment, uint16_t offset) { return M().RealPointer(segment, offset); }

void WriteVideoByte(uint16_t offset, uint8_t value) {
  pc::VgaAdapter& vga = Touched().Vga;
  vga.memory.Write(offset, value, vga.seq, vga.gc);
}

void WriteVideoWord(uint16_t offset, uint16_t value) {
  pc::VgaAdapter& vga = Touched().Vga;
  vga.memory.Write(offset, uint8_t(value), vga.seq, vga.gc);
  // The cast keeps the second offset within the 64 KB segment: a word written at FFFFh puts its
  // high byte at 0000h.
  vga.memory.Write(uint16_t(offset + 1), uint8_t(value >> 8), vga.seq, vga.gc);
}

uint8_t ReadVideoByte(uint16_t offset) {
  pc::VgaAdapter& vga = Touched().Vga;
  return vga.memory.Read(offset, vga.seq, vga.gc);
}

void Int10(Registers& r) {
  pc::Machine::Impl& m = Touched();
  // The watcher is told before the BIOS runs, because results come back in the same registers and
  // AX may no longer hold the function asked for.
  if (m.Watch != nullptr) m.Watch->OnInt10(r.AX);
  pc::VideoBiosInt10(m, r);
}

// Bit 8 of the mode asks for the 8x8 font and the low byte is the BIOS mode: 259 (103h) sets mode
// 03h, then loads the font with AX=1112h. The mode set must come first, since it brings back the
// mode's own font and row count.
void SetTextMode(uint16_t mode) {
  Registers r;
  r.AX = uint16_t(mode & 0xFF);
  Int10(r);
  if (mode & 0x100) {
    // Cleared so that nothing the first call left in the registers reaches the second.
    r = {};
    r.AX = 0x1112;
    Int10(r);
  }
}

// The font is not asked for but inferred from the row count in the BIOS data area: 49 there means
// 50 rows, so mode 3 is reported as 259, while 24 means 25 rows and gives plain 3.
uint16_t GetTextMode() {
  const pc::BiosData& bios = M().Bios;
  const uint16_t mode = bios.Byte(pc::BiosData::VideoMode);
  return bios.Byte(pc::BiosData::RowsMinusOne) + 1 > 25 ? uint16_t(mode + 256) : mode;
}

void GetCursorPosition(uint8_t& column, uint8_t& row) {
  Registers r;
  r.AX = 0x0300;
  Int10(r);
  // The BIOS counts columns and rows from 0, the program from 1. BH stays 0 from the fresh
  // Registers, which selects page 0.
  column = uint8_t(r.DL() + 1);
  row = uint8_t(r.DH() + 1);
}

void SetMonitorSquarePixels(bool square) { Touched().SquarePixels = square; }

void SetCursorPosition(uint8_t column, uint8_t row) {
  Registers r;
  r.AX = 0x0200;
  // Both values must be at least 1: a 0 would wrap to 255 in the byte.
  r.SetDL(uint8_t(column - 1));
  r.SetDH(uint8_t(row - 1));
  Int10(r);
}

bool CheckKeyboard() { return M().KeyWaiting(); }
uint8_t ReadKey() { return M().ReadKey(); }

InterruptHandler DosGetVector(uint8_t number) { return M().Irq.Get(number); }
void DosSetVector(uint8_t number, InterruptHandler handler) { Touched().Irq.Set(number, handler); }
void ChainInterrupt(InterruptHandler previous) {
  // A null handler means there is nothing to chain to, and the call does nothing.
  if (previous != nullptr) Touched().Irq.Call(previous);
}

// Ends the program by an exception, so the stack unwinds and destructors run. Code between here
// and the machine that catches everything would keep the program from ending.
void DosExit(uint8_t code) { throw pc::ProgramEnd{code, {}}; }

// The code serves twice, in the message and as the exit code in ProgramEnd. With an empty `what`
// the message is the first line alone.
void RunTimeError(uint16_t code, std::string_view what) {
  std::string message = "Runtime error " + std::to_string(code);
  if (!what.empty()) message += "\n" + std::string(what);
  throw pc::ProgramEnd{code, std::move(message)};
}

void* HeapAlloc(std::size_t bytes) { return M().Memory.Alloc(bytes); }
void HeapFree(void* block, std::size_t bytes) { M().Memory.Free(block, bytes); }
void* PoolAllocFromHeap(HeapPool& pool, std::size_t bytes) {
  return M().Memory.PoolAllocFromBlocks(pool.Handle, bytes);
}
void PoolFree(HeapPool& pool) { M().Memory.PoolFree(pool.Handle); }

uint32_t RandomNext() {
  // A reference, so that the new seed is stored back in the machine and the next call goes on from
  // it. The unsigned product wraps modulo 2^32, as the generator needs: from seed 0 come 1, then
  // 134775814.
  uint32_t& seed = M().RandomSeed;
  seed = seed * 134775813u + 1u;
  return seed;
}
