// What a picture brings to the screen besides its cells: its font into the
// character generator through the BIOS font services, its palette into the
// DAC, its letters' width through the sequencer. All of it is the file's only
// while it is shown: a text mode set afterwards gives back the VGA's own.
#pragma once

#include <cstdint>
#include <string_view>

#include "formats/PictureFormat.h"

// The text mode the viewer is in: the file's font (a whole one; a cut one is
// left out), palette and letters. Returns the character height in effect.
int ShowPictureLook(std::string_view name, const PictureFormat& format);

// The 16 attribute colours of a picture with a palette, as DAC values;
// false when it has none or the file is cut short of it.
bool ReadPictureColours(std::string_view name, const PictureFormat& format, uint8_t colours[3 * PaletteColours]);

// How many rows of the given width the text screen shows at this character
// height: 400 lines of them, as many as the 32 KiB text window holds.
int PictureScreenRows(int charHeight, int columns);
