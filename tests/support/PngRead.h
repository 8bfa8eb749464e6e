// Reads back a PNG of any colour type as 0xRRGGBB dots.
#pragma once

#include <filesystem>

#include "platform/Display.h"

namespace testing_support {

// False when the file is missing or no PNG.
bool ReadPngFile(const std::filesystem::path& path, pc::Picture& picture);

// The dots of lines [first, first + count) of a picture.
pc::Picture Lines(const pc::Picture& picture, int first, int count);

}  // namespace testing_support
