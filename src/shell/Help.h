// The help panel that slides over rows 30-49 of the main screen.
#pragma once

#include <cstdint>

uint8_t ShowHelp();  // the code of the key that dismissed the panel
void SlideInFromLeft();
void SlideInFromRight();
void SlideOutToLeft();
void SlideOutToRight();
