// How many columns a picture is wide, and the width the viewers lay its
// rows out at. The rule, in order: the width the format's own header gives
// (XBin's header, ArtWorx's 80, iCE Draw's x2 + 1); else SAUCE's (binary
// text: file type x 2, else TInfo1; character data: TInfo1 when it is more
// than 80); else the width given on the command line; else the format's
// default (80 for ANSI, ASCII and PCBoard, 160 for BIN). The viewers hold
// at most MaxViewColumns: a wider file is cut there.
//
// The viewers take the width before they make their rows: the text viewer
// (TakeWidth in textview/TextView.cpp) and the graphics viewer (ViewGraphics)
// ask TextWidthOf with the record ReadPictureFormat read, which knows SAUCE
// and the command line; a format whose header gives a width passes it to
// WidthOfPicture there instead. The rows
// are then ViewColumns wide (80 at least) and the target's Cursor.Width is
// ViewColumns. A decoder feeds them as the interpreter does
// (stream/Interpreter.h): the cursor's colours set, PutCell(column,
// character) for columns 1 to Cursor.Width, and at each row's end
// Cursor.Column := 1 and NewLine().
#pragma once

#include <cstdint>
#include <string_view>

struct SauceRecord;

constexpr int NarrowColumns = 80;     // the rows of every picture are at least this wide
constexpr int BinDefaultColumns = 160;
constexpr int MaxViewColumns = 255;   // a line of 50 rows in the 32 KB text window
constexpr int NoFormatColumns = -1;   // the format's header names no width

struct PictureWidth {
  int Columns = NarrowColumns;  // the file's own width; 0 when it has none to show
  int ViewColumns = NarrowColumns;  // what the viewers hold: Columns cut to MaxViewColumns
  bool Cut = false;             // Columns is more than the viewers hold
};

// The width the SAUCE record gives, or 0 when it gives none.
int SauceColumns(const SauceRecord& sauce);

// The rule: formatColumns from the format's header (NoFormatColumns for
// none; 0 is a header's width of 0, nothing to show), sauce the file's
// record or null, given the command line's width (0 for none), fallback
// the format's default.
PictureWidth WidthOfPicture(int formatColumns, const SauceRecord* sauce, int given, int fallback);

// The width the command line gives a file that carries none (--columns);
// 0 for none. Set by the launcher before the program runs.
extern int GivenColumns;

// The width of a text file (ANSI, ASCII): from its SAUCE record (null for
// none), else GivenColumns, else 80.
PictureWidth TextWidthOf(const SauceRecord* sauce);
// The same by the name the viewers open, its record read through DOS.
PictureWidth TextFileWidth(std::string_view dosName);
