// The masks that choose which files the browser lists.
#pragma once

#include <cstdint>

#include "platform/Platform.h"

struct MaskEntry {
  ShortText<12> Mask;
  MaskEntry* Next = nullptr;
};

extern MaskEntry* MaskList;

// What of a mask file is read: its first MaxMaskFileBytes bytes, and of
// them the first MaxMaskLines lines; the rest is ignored.
constexpr unsigned MaxMaskLines = 256;
constexpr uint32_t MaxMaskFileBytes = 16384;

void LoadMasks();
