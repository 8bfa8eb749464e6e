// Byte strings in, cells, cursor and saved position out.
#include <functional>
#include <string>

#include "StreamFixture.h"

namespace stream_tests {
namespace {

// The parentheses matter: braces would make the compiler look for a list of chars instead of n
// copies of c.
std::string Repeat(char c, std::size_t n) { return std::string(n, c); }
// ESC is its own string because a hex escape takes every hex digit that follows it: "\x1bbc" would
// be read as one oversized character, while E + "bc" is ESC, b, c. It also makes each sum a
// std::string, and it stands above Cases so that it is built before the rows use it.
const std::string E = "\x1b";

// One row of the table: bytes to load, the settings to load them under and the checks to run on
// the result. Rows are filled by position, so a row that sets a later field must also give the
// ones before it, as in "50, true, true" to reach BrightBackgrounds.
struct Case {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* Name;
  std::string Bytes;
  // Runs once, after the whole load. The target is const, so a row can only inspect the result and
  // not change it.
  std::function<void(const GridTarget&)> Expect;
  int WindowRows = 50;
  bool GraphicsRules = false;
  bool BrightBackgrounds = false;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing row would be reported as a dump of the object's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

// Row and column both count from 1. The row is the one within the window, so after scrolling it
// stays at the window's height however many lines were loaded.
void ExpectCursor(const GridTarget& t, int row, int column) {
  EXPECT_EQ(t.CurrentScreenRow(), row);
  EXPECT_EQ(t.Cursor.Column, column);
}

// Colours are VGA numbers, not the digits of the escape sequence: code 31 is 4 here, and 12 once
// bold has added 8. Since blink defaults to false, a call that leaves it out still checks that
// blinking is off.
void ExpectColours(const GridTarget& t, int foreground, int background, bool blink = false) {
  EXPECT_EQ(t.Cursor.Foreground, foreground);
  EXPECT_EQ(t.Cursor.Background, background);
  EXPECT_EQ(t.Cursor.Blink, blink);
}

// The rows build on each other's rules, so read a group as a whole. For parameters: five are kept
// and later ones dropped; a value keeps its low 16 bits, so 65537 moves forward by 1, and
// 2147483647 becomes 65535 and stops at column 80. From 2147483648 up the value is 0, which moves
// nothing. For colours: bold adds 8 and lasts until a reset, so 1;31 and then 32 gives 2 + 8 = 10.
const Case Cases[] = {
    // ---- text, line ends and control bytes
    {"EightyColumnsThenCrLf", Repeat('a', 80) + "\r\n" + "b",
     [](const GridTarget& t) {
       // The 80th cell ends row 1 by itself, which is the first line end. The CR does nothing and
       // the LF is the second, so row 2 stays empty and "b" lands on row 3.
       EXPECT_EQ(t.Text(1), Repeat('a', 80));
       EXPECT_EQ(t.Text(2), "");
       EXPECT_EQ(t.Text(3), "b");
       EXPECT_EQ(t.NewLines, 2);
       ExpectCursor(t, 3, 2);
     }},
    {"CrDoesNothing", "text\rmore",
     [](const GridTarget& t) {
       // A CR that returned to column 1 would leave "more" alone in the row. Here 4 + 4 cells are
       // filled and the cursor stands at 9.
       EXPECT_EQ(t.Text(1), "textmore");
       ExpectCursor(t, 1, 9);
     }},
    {"LfKeepsNoColumnButEndsLine", "ab\ncd",
     [](const GridTarget& t) {
       // The LF alone also returns to column 1; if the column were kept, row 2 would start with
       // two blanks.
       EXPECT_EQ(t.Text(1), "ab");
       EXPECT_EQ(t.Text(2), "cd");
     }},
    {"FinalLfStillEndsTheLine", "ab\n", [](const GridTarget& t) { ExpectCursor(t, 2, 1); }},
    {"CellsTakeTheCurrentColours", E + "[1;33;44mX",
     [](const GridTarget& t) { EXPECT_EQ(t.At(1, 1), (GridCell{'X', 14, 1, false})); }},
    {"ControlBytesAreGlyphs", "\x01\x07\x09\xff",
     [](const GridTarget& t) {
       // Bell and tab get a cell each like any letter: no sound, no jump to a tab stop. The last
       // byte must read back as 255, so characters have to stay unsigned on their way to the cell.
       EXPECT_EQ(t.At(1, 1).Character, 1);
       EXPECT_EQ(t.At(1, 2).Character, 7);
       EXPECT_EQ(t.At(1, 3).Character, 9);
       EXPECT_EQ(t.At(1, 4).Character, 0xff);
       ExpectCursor(t, 1, 5);
     }},
    {"BackspaceInColumnOne", "\bX", [](const GridTarget& t) { EXPECT_EQ(t.Text(1), "X"); }},
    {"BackspaceErasesNothing", "123456789\b",
     [](const GridTarget& t) {
       // Nine digits leave the cursor at column 10 and the backspace moves it to 9, on top of the
       // "9", which stays until something is written over it.
       EXPECT_EQ(t.Text(1), "123456789");
       ExpectCursor(t, 1, 9);
     }},
    {"BackspaceThenOverwrite", "abc\bX", [](const GridTarget& t) { EXPECT_EQ(t.Text(1), "abX"); }},

    // ---- a lone ESC
    {"EscThenX", "abcd" + E + "x",
     [](const GridTarget& t) {
       // An ESC without "[" after it is shown as glyph 27, and the byte that revealed this is
       // shown too. Four letters and two such cells put the cursor at 7.
       EXPECT_EQ(t.At(1, 5).Character, 27);
       EXPECT_EQ(t.At(1, 6).Character, 'x');
       ExpectCursor(t, 1, 7);
     }},
    {"EscThenLfShowsBothAndEndsLine", E + "\nX",
     [](const GridTarget& t) {
       // The LF does both jobs here: it is drawn as glyph 10 and then still ends the line, so "X"
       // starts row 2.
       EXPECT_EQ(t.At(1, 1).Character, 27);
       EXPECT_EQ(t.At(1, 2).Character, 10);
       EXPECT_EQ(t.Text(2), "X");
     }},
    {"EscThenCtrlZDoesNotEndLoading", E + "\x1aX",
     [](const GridTarget& t) {
       // Ctrl-Z normally ends the load, but as the byte after a lone ESC it is only drawn, as
       // glyph 26, and loading goes on.
       EXPECT_EQ(t.At(1, 2).Character, 26);
       EXPECT_EQ(t.At(1, 3).Character, 'X');
     }},
    {"EscThenEscStartsNothing", E + E + "[31mX",
     [](const GridTarget& t) {
       // The second ESC is used up as the byte after the first, so it cannot open a sequence.
       // "[31m" is therefore plain text and the colours stay at their defaults.
       EXPECT_EQ(t.Text(1), "\x1b\x1b[31mX");
       ExpectColours(t, 7, 0);
     }},
    {"EscInColumn79FillsTheRow", Repeat('a', 78) + E + "bc",
     [](const GridTarget& t) {
       // There is room for both cells: the ESC takes column 79 and "b" takes 80, which ends the
       // row before "c".
       EXPECT_EQ(t.At(1, 79).Character, 27);
       EXPECT_EQ(t.At(1, 80).Character, 'b');
       EXPECT_EQ(t.Text(2), "c");
     }},
    {"EscInColumn80DropsTheNextByte", Repeat('a', 79) + E + "bc",
     [](const GridTarget& t) {
       // The ESC itself fills the row and ends it. The byte after it, "b", is then lost, so "c" is
       // the first cell of row 2. Compare the row above, where one column more keeps it.
       EXPECT_EQ(t.At(1, 80).Character, 27);
       EXPECT_EQ(t.Text(2), "c");
       EXPECT_EQ(t.NewLines, 1);
     }},
    {"EscInColumn80ThenLfEndsOneLine", Repeat('a', 79) + E + "\nc",
     [](const GridTarget& t) {
       // The dropped byte is the LF this time. If it still counted there would be two line ends
       // and "c" would be on row 3.
       EXPECT_EQ(t.At(1, 80).Character, 27);
       EXPECT_EQ(t.Text(2), "c");
       EXPECT_EQ(t.NewLines, 1);
     }},

    // ---- cursor up and down
    {"UpOnTopRow", E + "[A" + E + "[100A", [](const GridTarget& t) { ExpectCursor(t, 1, 1); }},
    {"UpStopsAtTop", "\n\n\n" + E + "[100A", [](const GridTarget& t) { ExpectCursor(t, 1, 1); }},
    {"UpByCount", "\n\n\n" + E + "[2A" + E + "[A", [](const GridTarget& t) { ExpectCursor(t, 1, 1); }},
    {"UpByZeroMovesNothing", "\n\n" + E + "[0A", [](const GridTarget& t) { ExpectCursor(t, 3, 1); }},
    {"DownStopsAtBottom", E + "[100B", [](const GridTarget& t) { ExpectCursor(t, 50, 1); }},
    {"DownOnBottomRow", E + "[49B" + E + "[B", [](const GridTarget& t) { ExpectCursor(t, 50, 1); }},
    {"DownKeepsColumn", "abc" + E + "[4B", [](const GridTarget& t) { ExpectCursor(t, 5, 4); }},
    {"DownIn25RowWindow", E + "[100B", [](const GridTarget& t) { ExpectCursor(t, 25, 1); }, 25},

    // ---- forward and back
    {"ForwardOne", E + "[C", [](const GridTarget& t) { ExpectCursor(t, 1, 2); }},
    {"Forward80FromColumn10", "123456789" + E + "[80C", [](const GridTarget& t) { ExpectCursor(t, 1, 80); }},
    {"Forward300", E + "[300C", [](const GridTarget& t) { ExpectCursor(t, 1, 80); }},
    {"ForwardOneStopsAt80", E + "[79C" + E + "[C", [](const GridTarget& t) { ExpectCursor(t, 1, 80); }},
    {"ForwardThenWrite", E + "[5CX", [](const GridTarget& t) { EXPECT_EQ(t.Text(1), "     X"); }},
    {"BackFiveFromThree", "ab" + E + "[5D", [](const GridTarget& t) { ExpectCursor(t, 1, 1); }},
    {"BackExactlyToOne", "ab" + E + "[2D", [](const GridTarget& t) { ExpectCursor(t, 1, 1); }},
    {"BackThree", "123456789" + E + "[3D", [](const GridTarget& t) { ExpectCursor(t, 1, 7); }},
    {"BackOneAtColumnOne", E + "[D", [](const GridTarget& t) { ExpectCursor(t, 1, 1); }},

    // ---- position
    {"PositionLeadingSemicolon", "\n\n" + E + "[;5H", [](const GridTarget& t) { ExpectCursor(t, 1, 5); }},
    {"PositionTrailingSemicolon", E + "[5;H", [](const GridTarget& t) { ExpectCursor(t, 5, 1); }},
    {"PositionNoParameters", "\n\nabc" + E + "[H", [](const GridTarget& t) { ExpectCursor(t, 1, 1); }},
    {"PositionZero", "\n\nabc" + E + "[0H", [](const GridTarget& t) { ExpectCursor(t, 1, 1); }},
    {"PositionRowAndColumn", E + "[10;20HX",
     [](const GridTarget& t) {
       // The row comes first, then the column. Writing "X" at column 20 leaves the cursor at 21.
       EXPECT_EQ(t.At(10, 20).Character, 'X');
       ExpectCursor(t, 10, 21);
     }},
    {"PositionBeyondWindow", E + "[60;1H", [](const GridTarget& t) { ExpectCursor(t, 25, 1); }, 25},
    {"PositionRowWrapsTo8Bits", E + "[258;5H", [](const GridTarget& t) { ExpectCursor(t, 2, 5); }},
    {"PositionColumnZeroIsOne", E + "[3;0H", [](const GridTarget& t) { ExpectCursor(t, 3, 1); }},
    {"PositionColumnAbove80Is80", E + "[3;200HX",
     [](const GridTarget& t) {
       // Column 200 is held at 80, and the cell written there fills the row, so the cursor goes on
       // to row 4, column 1. The wrap to 8 bits comes before this limit: 300 becomes 300 - 256 =
       // 44, not 80, and 256 becomes 0, which counts as 1.
       EXPECT_EQ(t.At(3, 80).Character, 'X');
       ExpectCursor(t, 4, 1);
     }},
    {"PositionColumnWrapsBeforeClamp", E + "[3;300H", [](const GridTarget& t) { ExpectCursor(t, 3, 44); }},
    {"PositionColumn256IsOne", E + "[3;256H", [](const GridTarget& t) { ExpectCursor(t, 3, 1); }},
    {"FIsIgnored", "ab" + E + "[1;1fX",
     [](const GridTarget& t) {
       // "f" is not a second spelling of "H" here: the sequence is swallowed and "X" follows "ab"
       // at column 3.
       EXPECT_EQ(t.Text(1), "abX");
       ExpectCursor(t, 1, 4);
     }},

    // ---- save and restore
    {"SaveAndRestore", "ab" + E + "[s\n\ncd" + E + "[uX",
     [](const GridTarget& t) {
       // The position saved is row 1, column 3. After "cd" on row 3 the restore goes back there,
       // "X" completes "abX" and the cursor ends at 4.
       EXPECT_EQ(t.Text(1), "abX");
       EXPECT_EQ(t.Text(3), "cd");
       ExpectCursor(t, 1, 4);
       // Restoring does not use up the saved position.
       EXPECT_EQ(t.SavedScreenRow(), 1);
     }},
    {"RestoreWithoutSaveIsHome", "\n\nabc" + E + "[u", [](const GridTarget& t) { ExpectCursor(t, 1, 1); }},
    {"RestoreAfterSavedRowScrolledAway", Repeat('x', 7) + E + "[s" + Repeat('\n', 60) + E + "[u",
     [](const GridTarget& t) {
       // A saved row of 0 means it has left the window: 49 of the 60 line ends reach row 50 and
       // the other 11 scroll. The restore then keeps the current row and takes only the column, 7
       // + 1 = 8.
       EXPECT_EQ(t.SavedScreenRow(), 0);
       ExpectCursor(t, 50, 8);
     }},
    {"RestoreAfterScrollKeepsTheRow", "\n\n\n" + E + "[s" + Repeat('\n', 49) + E + "[u",
     [](const GridTarget& t) {
       // Rows 1-3 left the window; the saved row 4 is now its top row.
       EXPECT_EQ(t.SavedScreenRow(), 1);
       // The saved position belongs to the line, not to a place on the screen: 46 line ends lead
       // from row 4 to row 50 and the last 3 scroll, so the restore goes to row 1 and not back to
       // 4.
       ExpectCursor(t, 1, 1);
     }},

    // ---- clear and erase
    {"ClearKeepsColoursInText", "abc\n" + E + "[44m" + E + "[2J",
     [](const GridTarget& t) {
       // With the text rules a clear keeps the colours, so background 1 from code 44 is still set,
       // while both the cursor and the saved position return to home.
       EXPECT_EQ(t.Clears, 1);
       EXPECT_EQ(t.Rows.size(), 50u);
       EXPECT_EQ(t.Text(1), "");
       ExpectCursor(t, 1, 1);
       ExpectColours(t, 7, 1);
       EXPECT_EQ(t.SavedScreenRow(), 1);
       EXPECT_EQ(t.Cursor.SavedColumn, 1);
     }},
    {"ClearResetsColoursInGraphics", "abc\n" + E + "[44m" + E + "[2J",
     [](const GridTarget& t) {
       // The same bytes under the graphics rules: the clear also puts the colours back to 7 on 0.
       EXPECT_EQ(t.Clears, 1);
       ExpectColours(t, 7, 0);
     },
     50, true},
    {"ClearAnyParameter", Repeat('\n', 70) + "ab" + E + "[s" + E + "[J",
     [](const GridTarget& t) {
       // "J" with no parameter clears just as "2J" does. Whatever the 70 line ends did to the
       // grid, it holds one window of rows afterwards, and the saved column 3 is back to 1.
       EXPECT_EQ(t.Rows.size(), 50u);
       EXPECT_EQ(t.Cursor.SavedColumn, 1);
       ExpectCursor(t, 1, 1);
     }},
    {"EraseLineFromColumn10", "123456789" + E + "[44m" + E + "[K",
     [](const GridTarget& t) {
       // Erasing starts at the cursor's own column, 10, so the "9" before it keeps its character
       // and its old background.
       EXPECT_EQ(t.At(1, 9), (GridCell{'9', 7, 0, false}));
       // The erased cells are blanks in the current colours, here background 1, up to and
       // including column 80. The streamed c names the column in a failure.
       for (int c = 10; c <= 80; ++c) EXPECT_EQ(t.At(1, c), (GridCell{' ', 7, 1, false})) << c;
       ExpectCursor(t, 1, 10);
     }},
    {"EraseLineParametersAlike", "123456789" + E + "[1K" + "\n" + "123456789" + E + "[2K",
     [](const GridTarget& t) {
       // The parameter is not looked at: 1 and 2 also erase from the cursor to the end of the row.
       // An erase of the whole line would have removed the digits from row 2.
       EXPECT_EQ(t.At(1, 10), (GridCell{' ', 7, 0, false}));
       EXPECT_EQ(t.At(2, 10), (GridCell{' ', 7, 0, false}));
       EXPECT_EQ(t.Text(2), "123456789");
     }},

    // ---- colours
    {"ResetNoParameter", E + "[1;5;31;44m" + E + "[m", [](const GridTarget& t) { ExpectColours(t, 7, 0); }},
    {"ResetZero", E + "[1;5;31;44m" + E + "[0m", [](const GridTarget& t) { ExpectColours(t, 7, 0); }},
    {"LeadingSemicolonIsBold", E + "[;m", [](const GridTarget& t) { ExpectColours(t, 15, 0); }},
    {"BrightnessSticks", E + "[1;31m" + E + "[32m", [](const GridTarget& t) { ExpectColours(t, 10, 0); }},
    {"BlackThenBold", E + "[30;1m", [](const GridTarget& t) { ExpectColours(t, 8, 0); }},
    {"BoldThenBlack", E + "[1;30m", [](const GridTarget& t) { ExpectColours(t, 8, 0); }},
    {"InverseIsBlackOnGrey", E + "[33;44m" + E + "[7m", [](const GridTarget& t) { ExpectColours(t, 0, 7); }},
    {"InverseEndsBlink", E + "[5;44m" + E + "[7m", [](const GridTarget& t) { ExpectColours(t, 0, 7, false); }},
    {"BoldOnDarkGreyStaysDarkGrey", E + "[1;30m" + E + "[1m", [](const GridTarget& t) { ExpectColours(t, 8, 0); }},
    {"ConcealIsBlackOnBlack", E + "[1;33;44;5m" + E + "[8m", [](const GridTarget& t) { ExpectColours(t, 0, 0); }},
    {"BlinkInText", E + "[44m" + E + "[5mX",
     [](const GridTarget& t) {
       // Without bright backgrounds blink is a flag of its own and the background stays 1. With
       // them, the next rows expect 1 + 8 = 9 and no blink, and the 8 survives a change of colour:
       // 41 gives 4 + 8 = 12.
       ExpectColours(t, 7, 1, true);
       EXPECT_EQ(t.At(1, 1), (GridCell{'X', 7, 1, true}));
     }},
    {"BlinkWithBrightBackgrounds", E + "[44m" + E + "[5m", [](const GridTarget& t) { ExpectColours(t, 7, 9); },
     50, true, true},
    {"BrightBackgroundSticks", E + "[5;44m" + E + "[41m", [](const GridTarget& t) { ExpectColours(t, 7, 12); },
     50, true, true},
    {"ColourMap", E + "[31mR" + E + "[32mG" + E + "[33mY" + E + "[34mB" + E + "[35mM" + E + "[36mC" + E + "[37mW" +
                      E + "[30mK",
     [](const GridTarget& t) {
       // In the order written, 31 to 37 and then 30. The codes have red as bit 0 and blue as bit 2
       // while the VGA has them the other way round, so 1 and 4 change places, as do 3 and 6; 0,
       // 2, 5 and 7 stay the same.
       const int expected[] = {4, 2, 6, 1, 5, 3, 7, 0};
       for (int c = 1; c <= 8; ++c) EXPECT_EQ(t.At(1, c).Foreground, expected[c - 1]) << c;
     }},
    {"BackgroundMap", E + "[41m" + E + "[43m" + E + "[46m", [](const GridTarget& t) { ExpectColours(t, 7, 3); }},
    {"UnknownSgrIgnored", E + "[33;22;39;49;100m", [](const GridTarget& t) { ExpectColours(t, 6, 0); }},

    // ---- private modes, unknown finals
    // Private modes end at their final byte, 40h-7Eh; what follows is shown.
    {"PrivateModeSkipped", E + "[?7hX",
     [](const GridTarget& t) {
       // The whole sequence, its "h" included, takes no cell, so "X" is in column 1.
       EXPECT_EQ(t.Text(1), "X");
       ExpectCursor(t, 1, 2);
     }},
    {"PrivateModeEndingInL", E + "[?33lAB",
     [](const GridTarget& t) {
       EXPECT_EQ(t.Text(1), "AB");
       ExpectCursor(t, 1, 3);
     }},
    // Both ends of the range of finals; the bytes after them are shown.
    {"PrivateModeEndingInTilde", E + "[?1~AB",
     [](const GridTarget& t) {
       // If "~" (7Eh) were left out of the range, the scan would run on to "A" and only "B" would
       // show.
       EXPECT_EQ(t.Text(1), "AB");
       ExpectCursor(t, 1, 3);
     }},
    {"PrivateModeEndingInAt", E + "[?5@XY",
     [](const GridTarget& t) {
       // "@" is 40h, the lowest final. Were it missed, "X" would be taken as the end and only "Y"
       // would show.
       EXPECT_EQ(t.Text(1), "XY");
       ExpectCursor(t, 1, 3);
     }},
    {"HiddenCursorModeKeepsThePicture", E + "[?25lABC\nDEFhX",
     [](const GridTarget& t) {
       // The sequence ends at its "l". A scan that waited for an "h" would swallow everything up
       // to the one in the second line, the line end included.
       EXPECT_EQ(t.Text(1), "ABC");
       EXPECT_EQ(t.Text(2), "DEFhX");
       EXPECT_EQ(t.NewLines, 1);
     }},
    {"EqualsModeSkipped", E + "[=255hY",
     [](const GridTarget& t) {
       EXPECT_EQ(t.Text(1), "Y");
       ExpectCursor(t, 1, 2);
     }},
    {"ControlBytesInsideAPrivateModeAreSkipped", E + "[?1;2\n\x01lZ",
     [](const GridTarget& t) {
       // Inside a private mode an LF neither ends the sequence nor the line. In an ordinary
       // sequence it does both, as LfAsFinalEndsTheLine shows.
       EXPECT_EQ(t.Text(1), "Z");
       EXPECT_EQ(t.NewLines, 0);
     }},
    {"EscInsideSequenceIsItsFinal", E + "[" + E + "[0m",
     [](const GridTarget& t) {
       // The second ESC closes the first sequence as an unknown final and is gone, so the "[0m"
       // after it is text: three cells, cursor at 4.
       EXPECT_EQ(t.Text(1), "[0m");
       ExpectCursor(t, 1, 4);
     }},
    {"ControlByteIsAFinal", E + "[5\x01X", [](const GridTarget& t) { EXPECT_EQ(t.Text(1), "X"); }},
    // ":" is a final byte like any other: the colour after it is text. Each
    // is followed by eight bytes or more, so the loop's memo reads it.
    {"ColonEndsASequence", E + "[1:33mAfterwards",
     [](const GridTarget& t) {
       // The 1 collected before the colon is thrown away with the sequence, so no bold either.
       EXPECT_EQ(t.Text(1), "33mAfterwards");
       ExpectColours(t, 7, 0);
     }},
    {"ColonRightAfterTheBracket", E + "[:1;31mABCDEFGH",
     [](const GridTarget& t) {
       EXPECT_EQ(t.Text(1), "1;31mABCDEFGH");
       ExpectColours(t, 7, 0);
     }},
    {"ColonAtTheMemosLastByte", E + "[1;2;34:CABCDEFGH",
     [](const GridTarget& t) {
       // "C" would move the cursor if it were still the final byte; after the colon it is the
       // first of nine letters, hence column 10.
       EXPECT_EQ(t.Text(1), "CABCDEFGH");
       ExpectCursor(t, 1, 10);
     }},
    {"ColonAfterAMoveEndsTheNextOne", E + "[3C" + E + "[4:C" + "ABCDEFGH",
     [](const GridTarget& t) {
       // The first move leads to column 4. The second sequence must not repeat it or use its own
       // 4, so nine letters from column 4 leave the cursor at 13.
       EXPECT_EQ(t.Text(1), "   CABCDEFGH");
       ExpectCursor(t, 1, 13);
     }},
    {"LfAsFinalEndsTheLine", E + "[5\nX", [](const GridTarget& t) { EXPECT_EQ(t.Text(2), "X"); }},

    // ---- parameter collection
    {"SixthParameterDropped", E + "[1;2;3;4;5;31mX",
     [](const GridTarget& t) { EXPECT_EQ(t.At(1, 1), (GridCell{'X', 15, 0, true})); }},
    {"SixthAndLaterDropped", E + "[0;0;0;0;0;1;1;1m", [](const GridTarget& t) { ExpectColours(t, 7, 0); }},
    {"LeadingZeros", E + "[0000000000000000005C", [](const GridTarget& t) { ExpectCursor(t, 1, 6); }},
    {"ValueWrapsTo16Bits", E + "[65537C", [](const GridTarget& t) { ExpectCursor(t, 1, 2); }},
    {"LargestValue", E + "[2147483647C", [](const GridTarget& t) { ExpectCursor(t, 1, 80); }},
    {"TwoToThe31IsZero", E + "[2147483648C", [](const GridTarget& t) { ExpectCursor(t, 1, 1); }},
    {"HugeNumberIsZero", E + "[99999999999999999999999B", [](const GridTarget& t) { ExpectCursor(t, 1, 1); }},
    {"DigitsPast255Dropped", E + "[" + Repeat('0', 255) + "7C", [](const GridTarget& t) { ExpectCursor(t, 1, 1); }},
    {"DigitNumber255Kept", E + "[" + Repeat('0', 254) + "7C", [](const GridTarget& t) { ExpectCursor(t, 1, 8); }},
    {"EmptyParameterIsZero", E + "[33;;1m", [](const GridTarget& t) { ExpectColours(t, 15, 0); }},

    // ---- end conditions
    {"EmptyFile", "",
     [](const GridTarget& t) {
       EXPECT_EQ(t.PutCells, 0);
       EXPECT_EQ(t.NewLines, 0);
     }},
    {"LeadingCtrlZ", "\x1a" "abc\n",
     [](const GridTarget& t) {
       // The literal is split in two because "\x1aabc" would read the letters as more hex digits.
       EXPECT_EQ(t.PutCells, 0);
       EXPECT_EQ(t.NewLines, 0);
     }},
    {"BytesAfterCtrlZNeverShown", "ab\n\x1aSAUCE00 title\n",
     [](const GridTarget& t) {
       // The line end among the trailing bytes is not counted either; the only one is from before
       // the Ctrl-Z.
       EXPECT_EQ(t.Text(1), "ab");
       EXPECT_EQ(t.Text(2), "");
       EXPECT_EQ(t.NewLines, 1);
     }},
    {"CtrlZInsideSequence", E + "[5\x1aX", [](const GridTarget& t) { EXPECT_EQ(t.Text(1), "X"); }},
    {"CutOffSequence", "ab" + E + "[3",
     [](const GridTarget& t) {
       // When the file ends before the final byte, the bytes of the sequence vanish: they are not
       // shown as text and move nothing.
       EXPECT_EQ(t.Text(1), "ab");
       ExpectCursor(t, 1, 3);
     }},
    {"CutOffAfterBracket", "ab" + E + "[", [](const GridTarget& t) { ExpectCursor(t, 1, 3); }},
    // ---- 256 and 24-bit colours: the nearest of the VGA's 16 (a background 0-7
    // unless bit 7 is a bright background); a form cut short is left whole
    {"Colour256FirstSixteenAreTheAnsiColours", E + "[38;5;9m" + E + "[48;5;4mX",
     [](const GridTarget& t) { EXPECT_EQ(t.At(1, 1), (GridCell{'X', 12, 1, false})); }},
    {"Colour256CubeAndGreysGoToTheNearest", E + "[38;5;226m" + E + "[48;5;244mX" + E + "[38;5;232m" + E + "[48;5;16mY",
     [](const GridTarget& t) {
       // 226 - 16 = 210 = 5 * 36 + 5 * 6 + 0, full red and green, which is nearest to yellow 14.
       // 244 is the grey 8 + 12 * 10 = 128, nearest to 7 at 170.
       EXPECT_EQ(t.At(1, 1), (GridCell{'X', 14, 7, false}));
       // 232 is the grey of level 8 and 16 the cube's black corner, so both end as 0.
       EXPECT_EQ(t.At(1, 2), (GridCell{'Y', 0, 0, false}));
     }},
    {"Colour256BrightBackgroundOnlyWithBit7", E + "[48;5;12m" + E + "[38;5;201mX",
     [](const GridTarget& t) { EXPECT_EQ(t.At(1, 1), (GridCell{'X', 13, 1, false})); }},
    {"Colour256BrightBackgroundWithIce", E + "[48;5;12m" + E + "[38;5;201mX",
     [](const GridTarget& t) { EXPECT_EQ(t.At(1, 1), (GridCell{'X', 13, 9, false})); }, 50, false, true},
    {"TrueColourNearestAndClamped", E + "[38;2;255;255;255mA" + E + "[38;2;0;0;170mB" + E + "[38;2;300;0;0mC",
     [](const GridTarget& t) {
       EXPECT_EQ(t.At(1, 1).Foreground, 15);
       EXPECT_EQ(t.At(1, 2).Foreground, 1);
       // 300 is held at 255. That is 85 away from red 4 in one channel but from light red 12 in
       // two, so 4 wins. Cut to 8 bits it would be 44 and come out black.
       EXPECT_EQ(t.At(1, 3).Foreground, 4);
     }},
    {"TrueColourBackground", E + "[48;2;255;255;85mX",
     [](const GridTarget& t) { EXPECT_EQ(t.At(1, 1), (GridCell{'X', 7, 7, false})); }},
    {"TrueColourBackgroundWithIce", E + "[48;2;255;255;85mX",
     [](const GridTarget& t) { EXPECT_EQ(t.At(1, 1), (GridCell{'X', 7, 14, false})); }, 50, false, true},
    {"ExtendedColourThenMoreCodes", E + "[38;5;9;5m", [](const GridTarget& t) { ExpectColours(t, 12, 0, true); }},
    {"ExtendedColourCutShortIsIgnoredWhole", E + "[1;38;5m", [](const GridTarget& t) { ExpectColours(t, 15, 0); }},
    {"TrueColourCutShortIsIgnoredWhole", E + "[34;38;2;1;2m", [](const GridTarget& t) { ExpectColours(t, 1, 0); }},
    {"TrueColourPastTheFifthParameterIsIgnored", E + "[1;38;2;0;0;170m",
     [](const GridTarget& t) { ExpectColours(t, 15, 0); }},
    {"ThirtyEightAloneChangesNothing", E + "[44;38;48m", [](const GridTarget& t) { ExpectColours(t, 7, 1); }},

    {"CutOffLoneEsc", "ab" + E,
     [](const GridTarget& t) {
       // With no byte after it, the ESC is not drawn as a glyph, unlike in EscThenX: only two
       // cells are put.
       EXPECT_EQ(t.Text(1), "ab");
       EXPECT_EQ(t.PutCells, 2);
     }},
    {"CutOffPrivateMode", "ab" + E + "[?25;1",
     [](const GridTarget& t) {
       EXPECT_EQ(t.Text(1), "ab");
       EXPECT_EQ(t.PutCells, 2);
       ExpectCursor(t, 1, 3);
     }},
    {"CutOffColour", "ab" + E + "[1;31",
     [](const GridTarget& t) {
       // Colours change only when the "m" arrives, so the 1 and 31 already read have no effect.
       ExpectColours(t, 7, 0);
       ExpectCursor(t, 1, 3);
     }},
};

class InterpreterCases : public StreamFixture, public ::testing::WithParamInterface<Case> {};

// Each row is a test of its own, so one failing row does not keep the others from running.
TEST_P(InterpreterCases, Load) {
  const Case& c = GetParam();
  const auto target = Load(c.Bytes, c.WindowRows, c.GraphicsRules, c.BrightBackgrounds);
  c.Expect(*target);
  // Loading may stop at a Ctrl-Z with bytes left over, so such rows skip this check. All the
  // others must read to the last byte, cut-off sequences included.
  if (c.Bytes.find('\x1a') == std::string::npos) {
    EXPECT_EQ(Reader.Consumed, Reader.FileSize);
  }
}

// The lambda replaces the default numbers with the row's name, so a single case can be picked by a
// filter on Bytes/InterpreterCases.Load/EmptyFile.
INSTANTIATE_TEST_SUITE_P(Bytes, InterpreterCases, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace stream_tests
