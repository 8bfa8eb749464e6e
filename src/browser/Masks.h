// The masks that choose which files the browser lists.
#pragma once

#include "platform/Platform.h"

struct MaskEntry {
  ShortText<12> Mask;
  MaskEntry* Next = nullptr;
};

extern MaskEntry* MaskList;

void LoadMasks();
