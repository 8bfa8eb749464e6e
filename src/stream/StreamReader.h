// The viewed file, handed out byte by byte from 64512-byte blocks, with the
// modem-speed pacing and the wait for one timer tick.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Platform.h"

constexpr uint16_t BlockSize = 64512;  // 0FC00h

struct StreamReader {
  ShortText<12> FileName;
  FileHandle File = 0;
  uint8_t* Buffer = nullptr;
  uint16_t BlockPosition = 0;
  int32_t Consumed = 0;
  int32_t FileSize = 0;
  uint16_t PacingCounter = 0;
  uint16_t PacingThreshold = 0;
  bool StopRequested = false;
  uint16_t Bps = 0;
  uint8_t Model = 0;  // 0 Viewer, 1 Reader
  // A sequence asked for a byte past the end of the file. NextByte then
  // answers PastEndByte, which ends any sequence, and the loading loop stops.
  bool PastEnd = false;
};

constexpr uint8_t ModelViewer = 0;
constexpr uint8_t ModelReader = 1;
// "h" ends both a parameter list and a skipped private mode.
constexpr uint8_t PastEndByte = 'h';

// One tick of the system timer has passed since the tick wait began.
extern volatile uint8_t TickFlag;

// Sets Bps, Model and PacingThreshold, opens the file and reads the first block.
void OpenStream(StreamReader& reader, std::string_view name, uint16_t bps, uint8_t model);
void CloseStream(StreamReader& reader);
void WaitTick();
// No tick counted and no handler remembered, as at program start.
void ResetTickWait();

// Reads the block after the one just handed out.
void RefillBlock(StreamReader& reader);
uint8_t ReadPastEnd(StreamReader& reader);
// The pacing step of a paced Viewer-model run.
void PaceWait(StreamReader& reader);

// The hot path: a memory read and three counts. The end test is what keeps a
// cut-off sequence from reading past the file.
inline uint8_t NextByte(StreamReader& reader) {
  if (reader.Consumed >= reader.FileSize) [[unlikely]]
    return ReadPastEnd(reader);
  const uint8_t b = reader.Buffer[reader.BlockPosition];
  ++reader.Consumed;
  ++reader.PacingCounter;
  if (++reader.BlockPosition == BlockSize) [[unlikely]]
    RefillBlock(reader);
  return b;
}

inline bool AllConsumed(const StreamReader& reader) { return reader.Consumed >= reader.FileSize; }

// Once per pass of the loading loop. Without a speed, or in the Reader
// model, there is nothing to wait for.
inline void PaceStep(StreamReader& reader) {
  if (reader.Bps == 0 || reader.Model == ModelReader) {
    reader.PacingCounter = 0;
    return;
  }
  PaceWait(reader);
}
