// The colour depth a terminal gets, and what its colours become at each
// depth: read back through the strict terminal model.
#include <gtest/gtest.h>

#include <array>

#include "host/terminal/ScreenModel.h"
#include "host/terminal/TerminalColours.h"
#include "host/terminal/TerminalEncoder.h"
#include "host/terminal/TerminalScreen.h"

namespace {

using pc::ColourDepth;
using testing_support::ModelAnsi;
using testing_support::ModelPalette256;
using testing_support::ScreenModel;

// Takes colours from the choice of a depth to the cells a terminal ends up showing. An RGB value
// goes through TerminalColour, which fits it to a depth, then through AppendSgrColour into an
// escape sequence that ScreenModel reads back. The first tests do this for single colours, the
// later ones for whole screens through TerminalEncoder and FinalScreenText. The model also counts
// the colour codes of each form and lists what it objects to in Faults, so a right colour in a
// wrong form still fails.
TEST(TerminalColours, DepthComesFromColortermThenTerm) {
  struct Case {
    const char* Term;
    const char* Colorterm;
    ColourDepth Depth;
  };
  // COLORTERM wins when it holds a word that is known: linux with truecolor gets TrueColour. A
  // null, an empty string or an unknown word such as "yes" leaves the choice to TERM, where the
  // 256color names give the palette and the rest, a null included, fall to 16 colours.
  const Case cases[] = {
      {"xterm-256color", "truecolor", ColourDepth::TrueColour},
      {"xterm-256color", "24bit", ColourDepth::TrueColour},
      {"linux", "truecolor", ColourDepth::TrueColour},
      {"xterm-256color", nullptr, ColourDepth::Palette256},
      {"screen-256color", "", ColourDepth::Palette256},
      {"tmux-256color", "yes", ColourDepth::Palette256},
      {"xterm", nullptr, ColourDepth::Ansi16},
      {"linux", nullptr, ColourDepth::Ansi16},
      {"vt100", nullptr, ColourDepth::Ansi16},
      {nullptr, nullptr, ColourDepth::Ansi16},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pc::ColourDepthFor(c.Term, c.Colorterm), c.Depth)
        << (c.Term ? c.Term : "(no TERM)") << " / " << (c.Colorterm ? c.Colorterm : "(no COLORTERM)");
}

// The VGA's 16 text colours in PC order, as the default DAC shows them.
constexpr std::array<uint32_t, 16> Vga = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                          0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                          0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

TEST(TerminalColours, TheSixteenTextColoursAreTheSixteenAnsiColours) {
  // Blue and red change places between the PC's order and ANSI's.
  constexpr int Ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  // Index 1, 0x0000AA, has to read back as ANSI 4, and index 9, 0x5555FF, as ANSI 12, so the swap
  // holds in the bright half too.
  for (int i = 0; i < 16; ++i) {
    std::string sgr = "\x1b[";
    pc::AppendSgrColour(sgr, true, pc::TerminalColour(Vga[std::size_t(i)], ColourDepth::Ansi16));
    // AppendSgrColour adds only the parameters of one colour; the opening, the separator and the
    // final m are the caller's.
    sgr += ';';
    pc::AppendSgrColour(sgr, false, pc::TerminalColour(Vga[std::size_t(i)], ColourDepth::Ansi16));
    sgr += 'm';
    ScreenModel model(2, 1);
    model.Feed("\x1b[?1049h" + sgr + "x");
    EXPECT_EQ(model.At(0, 0).Foreground, ModelAnsi(Ansi[i])) << i;
    EXPECT_EQ(model.At(0, 0).Background, ModelAnsi(Ansi[i])) << i;
    // One code for the foreground and one for the background: neither may need a helper code such
    // as bold for the bright half.
    EXPECT_EQ(model.Ansi16Codes, 2) << sgr;
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(model.Faults.empty()) << model.Faults.front();
  }
}

TEST(TerminalColours, OtherColoursTakeTheNearestTheTerminalHas) {
  struct Case {
    uint32_t Rgb;
    ColourDepth Depth;
    uint32_t Shown;  // as the model reads it back
  };
  // 0xAA is 170, nearest the cube's 175 at level index 3, hence 16 + 36 * 3 = 124. The ramp's
  // entry n is 8 + 10 * (n - 232): 243 gives 118, which is 0x76, and 239 gives 78. Among the 16,
  // 0x800000 is 42 from the red 0xAA0000 but 128 from black, while 0x300000 is 48 from black and
  // 122 from red.
  const Case cases[] = {
      {0x123456, ColourDepth::TrueColour, 0x123456},
      // The 6x6x6 cube: levels 0, 95, 135, 175, 215, 255.
      {0xAA0000, ColourDepth::Palette256, ModelPalette256(16 + 36 * 3)},
      {0xFFFFFF, ColourDepth::Palette256, ModelPalette256(231)},
      {0x000000, ColourDepth::Palette256, ModelPalette256(16)},
      {0x5F87AF, ColourDepth::Palette256, ModelPalette256(16 + 36 * 1 + 6 * 2 + 3)},
      // Greys between the cube's levels take the grey ramp.
      {0x767676, ColourDepth::Palette256, ModelPalette256(243)},
      // An average ending in 0-2 lies nearer the step below: 80 is 78's.
      {0x505050, ColourDepth::Palette256, ModelPalette256(239)},
      // A fade on its way to red.
      {0x800000, ColourDepth::Ansi16, ModelAnsi(1)},
      {0x300000, ColourDepth::Ansi16, ModelAnsi(0)},
      {0xE04040, ColourDepth::Ansi16, ModelAnsi(9)},
      {0xA0A0A0, ColourDepth::Ansi16, ModelAnsi(7)},
  };
  for (const Case& c : cases) {
    std::string sgr = "\x1b[";
    pc::AppendSgrColour(sgr, true, pc::TerminalColour(c.Rgb, c.Depth));
    sgr += 'm';
    ScreenModel model(2, 1);
    model.Feed("\x1b[?1049h" + sgr + "x");
    // The ESC is left out of the message, so that a failure prints the codes as text instead of
    // colouring the output.
    EXPECT_EQ(model.At(0, 0).Foreground, c.Shown) << std::hex << c.Rgb << " " << sgr.substr(1);
    EXPECT_TRUE(model.Faults.empty()) << model.Faults.front();
  }
}

// A text screen whose every cell has a colour of its own.
struct ColourfulScreen {
  std::array<uint8_t, 80 * 25 * 2> Cells{};
  std::array<uint8_t, 768> Dac{};
  pc::DisplayState State;
  ColourfulScreen() {
    // The mask keeps each component within the DAC's six bits: entry 1 is 21, 28, 35, and entry 3
    // is 63, 20, 41 after 84 and 105 wrap.
    for (int i = 0; i < 256; ++i)
      for (int c = 0; c < 3; ++c) Dac[std::size_t(i * 3 + c)] = uint8_t((i * (c + 3) * 7) & 63);
    for (int i = 0; i < 16; ++i) State.AttributePalette[i] = uint8_t(i * 13 % 256);
    // Cells are pairs of character and attribute. The attribute grows by 14 a cell, modulo 256, so
    // neighbours always differ and the encoder has to change colours all along the row.
    for (std::size_t i = 0; i < Cells.size(); i += 2) {
      Cells[i] = uint8_t(0xB0 + i % 3);
      Cells[i + 1] = uint8_t(i * 7 % 256);
    }
    // State points into this object's own arrays, so it is valid only while the object lives, and
    // a copy would still point at the original's.
    State.TextCells = Cells.data();
    State.Dac = Dac.data();
    // With blink off, the attribute's top bit picks the bright backgrounds, so all 16 background
    // colours come into play.
    State.BlinkEnabled = false;
  }
};

// What a terminal shows for a colour TerminalColour gave.
uint32_t Shown(uint32_t colour) {
  std::string sgr = "\x1b[";
  pc::AppendSgrColour(sgr, true, colour);
  // A new model for each call, so that no colour set earlier can show through.
  ScreenModel model(1, 1);
  model.Feed("\x1b[?1049h" + sgr + "mx");
  return model.At(0, 0).Foreground;
}

TEST(TerminalColours, EncoderWritesOnlyTheFormsOfItsDepth) {
  for (const ColourDepth depth : {ColourDepth::TrueColour, ColourDepth::Palette256, ColourDepth::Ansi16}) {
    ColourfulScreen screen;
    pc::TerminalEncoder encoder(depth);
    pc::TerminalGrid grid;
    grid.Reset(80, 25);
    pc::DrawTextScreen(screen.State, false, grid);
    std::string out;
    encoder.Encode(grid, out);
    ScreenModel model(80, 25);
    model.Feed("\x1b[?1049h" + out);
    EXPECT_TRUE(model.Faults.empty()) << model.Faults.front();
    // Each comparison works both ways: the form of this depth must occur, and the other two must
    // not.
    EXPECT_EQ(model.TrueColourCodes > 0, depth == ColourDepth::TrueColour);
    EXPECT_EQ(model.Palette256Codes > 0, depth == ColourDepth::Palette256);
    EXPECT_EQ(model.Ansi16Codes > 0, depth == ColourDepth::Ansi16);
    // Every cell shows its colours as this depth has them; a glyph whose
    // colours became one is a blank.
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        const pc::TerminalCell& want = grid.At(column, row);
        // The expected colours come from TerminalColour itself, so this loop checks what the
        // encoder does with them; the mapping is checked by the tests above.
        const uint32_t fg = pc::TerminalColour(want.Foreground, depth), bg = pc::TerminalColour(want.Background, depth);
        const testing_support::ModelCell& got = model.At(column, row);
        EXPECT_EQ(got.Background, Shown(bg)) << column << "," << row;
        // Two colours of the grid can meet at a lower depth: 0x800000 and 0xAA0000 both become
        // ANSI 1 among the 16.
        EXPECT_EQ(got.Glyph, fg == bg ? U' ' : want.Glyph) << column << "," << row;
        if (fg != bg) {
          EXPECT_EQ(got.Foreground, Shown(fg)) << column << "," << row;
        }
      }
    }
  }
}

TEST(TerminalColours, FinalScreenKeepsToTheDepthToo) {
  ColourfulScreen screen;
  const std::string truecolour = pc::FinalScreenText(screen.State, 0, ColourDepth::TrueColour);
  const std::string palette = pc::FinalScreenText(screen.State, 0, ColourDepth::Palette256);
  const std::string ansi = pc::FinalScreenText(screen.State, 0, ColourDepth::Ansi16);
  EXPECT_NE(truecolour.find("38;2;"), std::string::npos);
  EXPECT_EQ(palette.find("38;2;"), std::string::npos);
  EXPECT_NE(palette.find("38;5;"), std::string::npos);
  EXPECT_EQ(ansi.find("38;2;"), std::string::npos);
  EXPECT_EQ(ansi.find("38;5;"), std::string::npos);
  // Even the backgrounds must use the short codes, since 48; opens both longer background forms.
  EXPECT_EQ(ansi.find("48;"), std::string::npos);
  // The same text in every form.
  ScreenModel a(80, 25), b(80, 25);
  // Fed without the switch to the alternate screen, so the text lands on the normal one, where
  // NormalText finds it.
  a.Feed(truecolour);
  b.Feed(ansi);
  EXPECT_EQ(a.NormalText, b.NormalText);
  EXPECT_TRUE(b.Faults.empty()) << b.Faults.front();
}

}  // namespace
