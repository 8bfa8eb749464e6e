// The services of the PC that the program may use: BIOS video, DOS, keyboard,
// timer and interrupt vectors, VGA ports and memory, heap, run-time error,
// random numbers, and the length-prefixed texts of its records (ShortText).
// The program includes this header and nothing else of the platform or the
// host.
//
// All calls act on the machine that is currently running (pc::Machine::Run).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/PoolCursor.h"
#include "platform/ShortText.h"

// ---------------------------------------------------------------- time
// Every busy-wait is a test followed by one Idle(): this is where machine time
// passes (retrace, timer interrupts, host input, frames).
void Idle();

// ---------------------------------------------------------------- CPU
struct Registers {
  uint16_t AX = 0, BX = 0, CX = 0, DX = 0, BP = 0;
  // Far pointers. ES:DX is an argument buffer (AX=1017h), ES:BP a result (AX=1130h).
  void* EsDx = nullptr;
  const uint8_t* EsBp = nullptr;

  uint8_t AH() const { return uint8_t(AX >> 8); }
  uint8_t AL() const { return uint8_t(AX); }
  uint8_t BH() const { return uint8_t(BX >> 8); }
  uint8_t BL() const { return uint8_t(BX); }
  uint8_t CH() const { return uint8_t(CX >> 8); }
  uint8_t CL() const { return uint8_t(CX); }
  uint8_t DH() const { return uint8_t(DX >> 8); }
  uint8_t DL() const { return uint8_t(DX); }
  void SetAH(uint8_t v) { AX = uint16_t((AX & 0x00FF) | (v << 8)); }
  void SetAL(uint8_t v) { AX = uint16_t((AX & 0xFF00) | v); }
  void SetBH(uint8_t v) { BX = uint16_t((BX & 0x00FF) | (v << 8)); }
  void SetBL(uint8_t v) { BX = uint16_t((BX & 0xFF00) | v); }
  void SetCH(uint8_t v) { CX = uint16_t((CX & 0x00FF) | (v << 8)); }
  void SetCL(uint8_t v) { CX = uint16_t((CX & 0xFF00) | v); }
  void SetDH(uint8_t v) { DX = uint16_t((DX & 0x00FF) | (v << 8)); }
  void SetDL(uint8_t v) { DX = uint16_t((DX & 0xFF00) | v); }
};

void DisableInterrupts();  // CLI
void EnableInterrupts();   // STI

// ---------------------------------------------------------------- ports
uint8_t InPort(uint16_t port);
void OutPort(uint16_t port, uint8_t value);
// A 16-bit OUT: low byte to port, high byte to port + 1 (index/data pairs).
void OutPortW(uint16_t port, uint16_t value);
// REP OUTSB: count bytes to one port, in order, each an OUT of its own.
void OutPortBytes(uint16_t port, const uint8_t* bytes, std::size_t count);

// ---------------------------------------------------------------- memory
constexpr uint16_t BiosDataSegment = 0x0040;
constexpr uint16_t BiosVideoModeOffset = 0x0049;   // byte: current video mode
constexpr uint16_t BiosTickCountOffset = 0x006C;   // dword: timer ticks since boot
constexpr uint16_t ColourTextSegment = 0xB800;
constexpr uint16_t MonoTextSegment = 0xB000;
constexpr uint16_t GraphicsSegment = 0xA000;

// Plain memory: the BIOS data area (segment 0040h, 256 bytes) and text video
// memory (B800h and B000h, 32 KiB each). Anything else is a run-time error.
uint8_t* RealPointer(uint16_t segment, uint16_t offset);

// Graphics memory at A000h goes through the VGA: a write reaches the planes
// selected by the sequencer map mask, a read comes from the read map select.
void WriteVideoByte(uint16_t offset, uint8_t value);
void WriteVideoWord(uint16_t offset, uint16_t value);  // offset, offset + 1
uint8_t ReadVideoByte(uint16_t offset);

// ---------------------------------------------------------------- BIOS
// INT 10h: AH=00h mode set (03h, 07h, 13h), 01h cursor shape, 02h cursor
// position, 03h cursor read, 07h window clear, 0Fh get mode, AX=1003h blink,
// AX=1017h DAC block read, AX=1112h 8x8 font (80x50 text), AX=1130h font address.
void Int10(Registers& r);

// Text modes by number: the BIOS mode, plus 256 when the 8x8 font is loaded.
constexpr uint16_t TextMode80x25 = 3;
constexpr uint16_t TextMode80x50 = 256 + 3;
void SetTextMode(uint16_t mode);
uint16_t GetTextMode();
// The monitor's picture: stretched to its 4:3 tube as every VGA monitor
// shows it (the default, and after every boot), or each dot square, as the
// 1:1 setting of a flat panel shows it. A knob of the monitor, not of the
// VGA: no mode set changes it.
void SetMonitorSquarePixels(bool square);

// Cursor position of page 0, counted from 1.
void GetCursorPosition(uint8_t& column, uint8_t& row);
void SetCursorPosition(uint8_t column, uint8_t row);

// ---------------------------------------------------------------- keyboard
namespace pc {
// Set by the machine after a key test found nothing; cleared when it idles
// or a key arrives. Until then every key test can answer "no key" itself.
extern bool KeyboardQuiet;
}  // namespace pc
bool CheckKeyboard();
// Does not wait, never advances time; the loading loop calls it once a byte.
inline bool KeyWaiting() { return !pc::KeyboardQuiet && CheckKeyboard(); }
uint8_t ReadKey();   // waits; an extended key gives 0 (or E0h), then its scan code

// ---------------------------------------------------------------- interrupts
using InterruptHandler = void (*)();
InterruptHandler DosGetVector(uint8_t number);                 // INT 21h AH=35h
void DosSetVector(uint8_t number, InterruptHandler handler);  // INT 21h AH=25h
// Hands an interrupt on to a previous handler the way the interrupt would.
void ChainInterrupt(InterruptHandler previous);

// ---------------------------------------------------------------- DOS
// Error codes as DOS gives them.
constexpr uint8_t DosOk = 0;
constexpr uint8_t DosFileNotFound = 2;
constexpr uint8_t DosPathNotFound = 3;
constexpr uint8_t DosInvalidDrive = 15;
constexpr uint8_t DosNoMoreFiles = 18;
constexpr uint8_t DosNotReady = 21;

constexpr uint8_t AttrReadOnly = 0x01;
constexpr uint8_t AttrHidden = 0x02;
constexpr uint8_t AttrSystem = 0x04;
constexpr uint8_t AttrVolumeLabel = 0x08;
constexpr uint8_t AttrDirectory = 0x10;
constexpr uint8_t AttrArchive = 0x20;
constexpr uint8_t AttrAnyFile = 0x3F;

// Current directory of a drive (0 = current, 1 = A:, ...), as "C:\ART\NEW".
uint8_t DosGetCurrentDirectory(uint8_t drive, std::string& path);
// "X:" selects a drive (error 15 unless it is then current); a path changes
// the directory, drive included (error 3 when it does not exist).
uint8_t DosChangeDirectory(std::string_view path);

struct SearchRec {
  uint8_t Attr = 0;
  uint32_t Time = 0;  // packed DOS date and time
  uint32_t Size = 0;
  std::string Name;   // 8.3, upper case
  uint32_t Handle = 0;  // the machine's search state; 0 when none
};
uint8_t DosFindFirst(std::string_view mask, uint8_t attributes, SearchRec& rec);
uint8_t DosFindNext(SearchRec& rec);

// The directory search of a DOS with long file names (INT 21h AX=714Eh,
// 714Fh, 71A1h). The mask is matched against both names of an entry; each
// result gives both. A search holds its handle until it is closed. A DOS
// without long names answers DosInvalidFunction.
constexpr uint8_t DosInvalidFunction = 1;
struct LongSearchRec {
  uint8_t Attr = 0;
  uint32_t Time = 0;
  uint32_t Size = 0;
  std::string LongName;   // up to 255 characters, code page 437
  std::string ShortName;  // 8.3, upper case
  uint32_t Handle = 0;
};
uint8_t DosFindFirstLong(std::string_view mask, uint8_t attributes, LongSearchRec& rec);
uint8_t DosFindNextLong(LongSearchRec& rec);
uint8_t DosFindCloseLong(LongSearchRec& rec);

std::string DosGetEnv(std::string_view name);

// The code page of the console, as DISPLAY.SYS and MODE CON CP SELECT keep
// it (INT 21h AX=6601h, 6602h): selecting one loads its glyphs into the
// character generator, at the height the text mode has, and the mode sets
// and font loads of the video BIOS keep them until another is selected. 437
// is the ROM's own. A page the DOS has no glyphs for answers
// DosFileNotFound and changes nothing; where it has one size of a page but
// not the other, the other stays the ROM's.
constexpr uint16_t CodePage437 = 437;
uint8_t DosSetCodePage(uint16_t page);
uint16_t DosGetCodePage();
// The name to open for the first of: name in the current directory, then in
// each directory of the ";"-separated list; empty when none exists.
std::string DosFileSearch(std::string_view name, std::string_view directories);

// Files. Every failure to open, size, read or close ends the program with the
// run-time error report (the DOS error code is the exit code).
using FileHandle = uint16_t;
FileHandle DosOpenText(std::string_view name);
bool DosTextEof(FileHandle file);  // the physical end or a 1Ah character
// Up to max characters of the current line; stops before CR, LF or 1Ah.
std::string DosTextRead(FileHandle file, std::size_t max);
void DosTextSkipLine(FileHandle file);  // past the end of the current line
FileHandle DosOpenFile(std::string_view name);  // bytes, for reading
uint32_t DosFileSize(FileHandle file);
void DosBlockRead(FileHandle file, void* buffer, uint16_t count);  // exactly count
void DosClose(FileHandle file);

// The same files as DOS's handle functions give them to a program that checks
// the carry flag itself: every failure is an error code, never a run-time
// error. For reading what a file may carry besides its picture, where a file
// that cannot be read only means there is nothing to show.
enum class SeekOrigin : uint8_t { Start = 0, Current = 1, End = 2 };
uint8_t DosOpenHandle(std::string_view name, FileHandle& file);  // INT 21h AX=3D00h
// INT 21h AH=42h: position becomes offset from the origin; a position past
// the end is allowed (a read there gets nothing), one before the start is not.
uint8_t DosSeekHandle(FileHandle file, int32_t offset, SeekOrigin origin, uint32_t& position);
// INT 21h AH=3Fh: up to count bytes; got is less only at the end of the file.
uint8_t DosReadHandle(FileHandle file, void* buffer, uint16_t count, uint16_t& got);
uint8_t DosCloseHandle(FileHandle file);  // INT 21h AH=3Eh

[[noreturn]] void DosExit(uint8_t code);

// ---------------------------------------------------------------- run time
// Ends the program at once: "Runtime error N" and what failed.
[[noreturn]] void RunTimeError(uint16_t code, std::string_view what);
constexpr uint16_t HeapOverflow = 203;

// The heap has a byte budget; an allocation past it is run-time error 203.
void* HeapAlloc(std::size_t bytes);
void HeapFree(void* block, std::size_t bytes);

template <class T>
T* HeapNew() {
  return new (HeapAlloc(sizeof(T))) T{};
}
template <class T>
void HeapDelete(T* node) {
  if (node == nullptr) return;
  node->~T();
  HeapFree(node, sizeof(T));
}

// The rows of one list: carved from 64 KB blocks of the heap, each row
// charged to the budget as an allocation of its own (error 203 past it), and
// all given back at once. Zero-initialise a pool before its first row.
struct HeapPool {
  uint32_t Handle = 0;  // the heap's; 0 while the pool holds nothing
};
void* PoolAllocFromHeap(HeapPool& pool, std::size_t bytes);
// A row that fits the rest of the pool's newest block is taken here, without a call.
inline void* PoolAlloc(HeapPool& pool, std::size_t bytes) {
  if (void* row = pc::CurrentPools->TakeRow(pool.Handle, bytes)) [[likely]]
    return row;
  return PoolAllocFromHeap(pool, bytes);
}
void PoolFree(HeapPool& pool);  // every row of the pool; it is empty afterwards

// Rows are never destroyed one by one: they must not need it. A fresh row
// is a copy of one made at compile time, a plain copy of its bytes.
template <class T>
T* PoolNew(HeapPool& pool) {
  static_assert(std::is_trivially_destructible_v<T> && std::is_trivially_copyable_v<T>);
  static constexpr T Fresh{};
  void* row = PoolAlloc(pool, sizeof(T));
  std::memcpy(row, &Fresh, sizeof(T));
  return std::launder(static_cast<T*>(row));
}

// The 32-bit linear congruential generator: seed := seed * 134775813 + 1,
// seed 0 at boot. Returns the new seed.
uint32_t RandomNext();
