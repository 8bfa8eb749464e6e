// The masks that choose which files the browser lists.
#pragma once

#include "platform/ShortText.h"

struct MaskEntry {
  ShortText<12> Mask;
  MaskEntry* Next = nullptr;
};

extern MaskEntry* MaskList;

void LoadMasks();
