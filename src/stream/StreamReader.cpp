/*
 * Feeds the viewer a file in blocks and holds it to a modem's speed by timer ticks. OpenStream
 * loads the first block before any byte is taken, and RefillBlock loads the next over it in the
 * same buffer. PaceWait spends the bytes counted since the last wait, hooking the timer only while
 * WaitTick runs.
 */
#include "stream/StreamReader.h"

volatile uint8_t TickFlag = 0;

namespace {

constexpr uint8_t TimerVector = 8;
InterruptHandler PreviousTickHandler = nullptr;

void TickHandler() {
  TickFlag = uint8_t(TickFlag + 1);
  ChainInterrupt(PreviousTickHandler);
}

uint16_t BlockLength(int32_t remaining) {
  // The cast cannot truncate, as it is reached only below BlockSize: 100000 bytes are read as
  // 64512, then 35488.
  return remaining >= BlockSize ? BlockSize : uint16_t(remaining);
}

}  // namespace

void OpenStream(StreamReader& reader, std::string_view name, uint16_t bps, uint8_t model) {
  reader.FileName = name;
  reader.Bps = bps;
  reader.Model = model;
  reader.PacingThreshold = uint16_t(bps / 144);
  reader.File = DosOpenFile(reader.FileName.View());
  reader.Buffer = static_cast<uint8_t*>(HeapAlloc(BlockSize));
  reader.BlockPosition = 0;
  reader.Consumed = 0;
  reader.PacingCounter = 0;
  reader.StopRequested = false;
  reader.PastEnd = false;
  // The counts are signed 32-bit; a file past 2 GiB is shown up to there.
  const uint32_t size = DosFileSize(reader.File);
  reader.FileSize = size > 0x7FFFFFFFu ? 0x7FFFFFFF : int32_t(size);
  DosBlockRead(reader.File, reader.Buffer, BlockLength(reader.FileSize));
}

void RefillBlock(StreamReader& reader) {
  reader.BlockPosition = 0;
  // NextByte has already counted the old block's last byte, so the difference is exactly what is
  // unread.
  DosBlockRead(reader.File, reader.Buffer, BlockLength(reader.FileSize - reader.Consumed));
}

uint8_t ReadPastEnd(StreamReader& reader) {
  reader.PastEnd = true;
  return PastEndByte;
}

void CloseStream(StreamReader& reader) {
  DosClose(reader.File);
  HeapFree(reader.Buffer, BlockSize);
  reader.Buffer = nullptr;
  reader.File = 0;
}

void PaceWait(StreamReader& reader) {
  if (reader.PacingCounter >= reader.PacingThreshold) {
    WaitTick();
    // The excess carries over: at 2400 the threshold is 16, and a count of 20 leaves 4.
    reader.PacingCounter = uint16_t(reader.PacingCounter - reader.PacingThreshold);
  }
}

void ResetTickWait() {
  TickFlag = 0;
  PreviousTickHandler = nullptr;
}

void WaitTick() {
  // Stored before the hook goes in, because TickHandler chains to it from the first tick.
  PreviousTickHandler = DosGetVector(TimerVector);
  DosSetVector(TimerVector, TickHandler);
  TickFlag = 0;
  while (TickFlag == 0) Idle();
  DosSetVector(TimerVector, PreviousTickHandler);
}
