// The text-mode viewer with scroll-back.
#pragma once

#include <cstdint>
#include <string_view>

void ViewText(std::string_view fileName, bool pause, uint8_t modeIndex, uint16_t bps, uint8_t model);
