// The miniature viewer in the unchained 256-colour modes.
#pragma once

#include <cstdint>
#include <string_view>

void ViewGraphics(std::string_view fileName, uint8_t modeIndex, uint8_t cellSize, uint16_t bps, uint8_t model);
