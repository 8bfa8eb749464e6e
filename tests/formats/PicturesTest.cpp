// The pictures that are not ANSI text, each a small file made here and shown
// by the text viewer on the virtual PC: every cell on the screen, the font in
// the character generator (plane 2), the DAC, the letters' width, bit 7; and
// the VGA as it was once the viewer has returned.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/PictureFormat.h"
#include "gfxview/GraphicsView.h"
#include "host/monitor/Monitor.h"
#include "platform/Machine.h"
#include "platform/Platform.h"
#include "screen/Cursor.h"
#include "screen/MainScreen.h"
#include "screen/Palette.h"
#include "screen/Settings.h"
#include "shell/Shell.h"
#include "support/PngRead.h"
#include "support/SauceMaker.h"
#include "support/ScriptedMachine.h"
#include "support/TempDir.h"
#include "textview/TextView.h"

namespace {

using Bytes = std::string;

// ---- files

std::string Word(int v) { return {char(v & 0xFF), char(v >> 8 & 0xFF)}; }

// Cell i of a picture: a letter and an attribute of its own.
std::string Cell(int i) { return {char('A' + i % 26), char((i * 7 + 1) & 0xFF)}; }
std::string CellsFrom(int first, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += Cell(first + i);
  return s;
}

// A font whose glyph c, line l, is a byte of its own.
std::string Font(int height, int chars, int salt) {
  std::string s;
  for (int c = 0; c < chars; ++c)
    for (int l = 0; l < height; ++l) s += char((c * 5 + l * 11 + salt) & 0xFF);
  return s;
}

// 16 colours of DAC values, or 64 for ArtWorx.
std::string Palette(int colours) {
  std::string s;
  for (int i = 0; i < colours; ++i) s += {char((i * 3) & 63), char(63 - (i & 63)), char((i * 5 + 7) & 63)};
  return s;
}

std::string XBinHeader(int width, int height, int fontHeight, uint8_t flags) {
  return std::string("XBIN\x1A", 5) + Word(width) + Word(height) + char(fontHeight) + char(flags);
}

std::string IceDrawHeader(int width, int height) {
  return std::string("\x04" "1.4", 4) + Word(0) + Word(0) + Word(width - 1) + Word(height - 1);
}

// ---- what the test expects

struct Expected {
  std::vector<std::string> Rows;  // the cells of screen rows 1.., each up to 80 pairs; the rest blank
  int ScreenRows = 25;
  int Pitch = 80;  // cells of a line in text memory: the width, made even, for a wide picture
  int CharHeight = 16;
  int CharWidth = 9;
  bool Blink = true;
  std::string Font0, Font1;  // the glyphs of maps 0 and 1 (Font1: 512 characters); empty: the VGA's own
  int FontHeight = 16;
  std::string Colours;       // the 16 attribute colours in the DAC; empty: as before
};

struct PictureCase {
  const char* Name;
  const char* File;
  Bytes Content;
  uint8_t ModeIndex;
  Expected Want;
};

// ---- the run

struct VgaState {
  std::vector<uint8_t> Plane2, Dac;
  uint8_t Clocking = 0, CharacterMaps = 0, Misc = 0, AttributeMode = 0, MaxScanLine = 0;
  int Rows = 0;
};

VgaState StateOf(pc::Machine& m) {
  VgaState s;
  s.Plane2.assign(m.Plane(2), m.Plane(2) + 65536);
  s.Dac.assign(m.Dac(), m.Dac() + 768);
  s.Clocking = m.Sequencer(1);
  s.CharacterMaps = m.Sequencer(3);
  s.Misc = m.MiscOutput();
  s.AttributeMode = m.AttributeRegister(0x10);
  s.MaxScanLine = m.Crtc(0x09);
  s.Rows = m.Display().Rows;
  return s;
}

struct Shown {
  pc::DisplayState Display;
  int Pitch = 80;  // cells of a line in text memory (the CRTC offset's pairs)
  int64_t Now = 0;  // machine time, ns
  int LastChange = 0;  // the timer tick at which the screen had last changed
  uint32_t Colours[16] = {};  // of the attributes, through the palette and the DAC
  std::vector<uint8_t> Text;
  VgaState Vga;
  pc::Picture Picture;
};

const char* FileName = nullptr;
uint8_t ModeIndex = 8;
uint16_t Bps = 0;
uint8_t Model = ModelReader;
VgaState Before, After;

void ViewerProgram() {
  // What the main loop has set up when it launches a viewer.
  VideoSegment = ColourTextSegment;
  Settings = SettingsRecord{};
  SetTextMode(TextMode80x50);
  Registers r;
  r.AX = 0x1017, r.BX = 0, r.CX = 256, r.EsDx = SavedPalette;
  Int10(r);
  std::memcpy(WorkingPalette, SavedPalette, PaletteBytes);
  HideCursor();
  Before = StateOf(pc::Machine::Current());
  ViewText(FileName, false, ModeIndex, Bps, Model);
  // The main loop's way back.
  FadeToSaved();
  After = StateOf(pc::Machine::Current());
}

class Recorder : public pc::Probe {
 public:
  explicit Recorder(pc::Machine& m) : machine(m) {}
  void OnKeyRead(uint8_t) override {
    if (!Seen.empty()) return;
    Shown s;
    s.Now = machine.Now();
    s.LastChange = LastChange;
    s.Display = machine.Display();
    s.Pitch = machine.Crtc(0x13) * 2;
    s.Text.assign(machine.TextMemory(), machine.TextMemory() + 2 * s.Pitch * s.Display.Rows);
    s.Vga = StateOf(machine);
    s.Picture = pc::ComposePicture(s.Display);
    pc::AttributeColours(s.Display, s.Colours);
    // The machine's memory is gone after the run.
    s.Display.Dac = nullptr, s.Display.Font = s.Display.FontHigh = nullptr;
    s.Display.TextCells = s.Display.PannedCells = nullptr;
    Seen.push_back(std::move(s));
  }
  // The ticks of the timer, and the last one at which the screen had changed.
  void OnTimerTick() override {
    ++Ticks;
    const uint8_t* text = machine.TextMemory();
    if (Screen.empty() || std::memcmp(Screen.data(), text, Screen.size()) != 0) {
      Screen.assign(text, text + 8000);
      LastChange = Ticks;
    }
  }
  std::vector<Shown> Seen;
  int Ticks = 0, LastChange = 0;
  std::vector<uint8_t> Screen;

 private:
  pc::Machine& machine;
};

struct RunResult {
  int ExitCode = -1;
  int LastChange = 0;  // the timer tick at which the screen last changed
  std::vector<Shown> Seen;
  std::vector<uint8_t> RomFont16;
};

RunResult RunViewer(const char* file, const Bytes& content, uint8_t modeIndex, const std::string& keys = "Esc",
              uint16_t bps = 0, uint8_t model = ModelReader) {
  testing_support::TempDir dir;
  dir.Write(file, content);
  FileName = file;
  ModeIndex = modeIndex;
  Bps = bps;
  Model = model;
  pc::MachineConfig config;
  config.Mounts = {{'C', dir.Str()}};
  config.StartDirectory = dir.Str();
  testing_support::ScriptedMachine machine(config, keys);
  Recorder recorder(machine);
  machine.SetProbe(&recorder);
  RunResult result;
  result.ExitCode = machine.Run(ViewerProgram);
  result.Seen = std::move(recorder.Seen);
  result.LastChange = recorder.LastChange;
  result.RomFont16.assign(machine.Fonts().Font8x16.begin(), machine.Fonts().Font8x16.end());
  return result;
}

// ---- the cases

testing_support::SauceFields BinRecord(int width, uint8_t flags) {
  testing_support::SauceFields f;
  f.Title = "cells";
  f.DataType = 5;
  f.FileType = uint8_t(width / 2);
  f.TInfo1 = 0;
  f.TInfo2 = 0;
  f.Flags = flags;
  return f;
}

std::vector<std::string> RowsOf(const std::string& cells, int width, int rows) {
  std::vector<std::string> out;
  for (int r = 0; r < rows; ++r) {
    const std::size_t at = std::size_t(r * width * 2);
    if (at >= cells.size()) break;
    out.push_back(cells.substr(at, std::size_t(width * 2)));
  }
  return out;
}

std::string Pair(char c, int a) { return {c, char(a)}; }

std::string Text(const std::string& s, int a) {
  std::string out;
  for (char c : s) out += Pair(c, a);
  return out;
}

std::vector<PictureCase> Cases() {
  std::vector<PictureCase> cases;
  {
    // 80 columns by SAUCE (file type 40), bright backgrounds, 8-pixel letters.
    const std::string cells = CellsFrom(0, 3 * 80);
    Expected e;
    e.Rows = RowsOf(cells, 80, 3);
    e.CharWidth = 8;
    e.Blink = false;
    cases.push_back({"BinWithRecord", "ART.BIN", testing_support::WithSauce(cells, BinRecord(80, 0x01 | 0x02)), 8, e});
  }
  {
    // No record: 160 columns, 9-pixel letters, bit 7 blinks.
    const std::string cells = CellsFrom(0, 2 * 160);
    Expected e;
    e.Rows = RowsOf(cells, 160, 2);
    e.Pitch = 160;
    e.ScreenRows = 50;
    e.CharHeight = 8;
    cases.push_back({"BinWithoutRecord", "WIDE.BIN", cells, 9, e});
  }
  {
    // A half cell at the end is none.
    const std::string cells = CellsFrom(0, 81) + "Z";
    Expected e;
    e.Rows = {cells.substr(0, 160), cells.substr(160, 2)};
    cases.push_back({"BinHalfCell", "ODD.BIN", testing_support::WithSauce(cells, BinRecord(80, 0)), 8, e});
  }
  {
    // Palette, 8-line font, uncompressed, no blink: 50 rows of 8-pixel letters.
    const std::string font = Font(8, 256, 3);
    const std::string cells = CellsFrom(0, 20 * 3);
    Expected e;
    e.Rows = RowsOf(cells, 20, 3);
    e.ScreenRows = 50;
    e.CharHeight = 8;
    e.CharWidth = 8;
    e.Blink = false;
    e.Font0 = font;
    e.FontHeight = 8;
    e.Colours = Palette(16);
    cases.push_back({"XBinFontPalette", "FONT.XB",
                     XBinHeader(20, 3, 8, XBinPalette | XBinFont | XBinNoBlink) + Palette(16) + font + cells, 8, e});
  }
  {
    // A font of 14 lines: 28 rows.
    const std::string font = Font(14, 256, 9);
    const std::string cells = CellsFrom(5, 80 * 2);
    Expected e;
    e.Rows = RowsOf(cells, 80, 2);
    e.ScreenRows = 28;
    e.CharHeight = 14;
    e.CharWidth = 8;
    e.Font0 = font;
    e.FontHeight = 14;
    cases.push_back({"XBinFourteenLines", "EGA.XB", XBinHeader(80, 2, 14, XBinFont) + font + cells, 9, e});
  }
  {
    // Wider than the viewers hold: cut at 255 columns, each row still the file's 300.
    const std::string cells = CellsFrom(0, 300 * 2);
    Expected e;
    for (const std::string& row : RowsOf(cells, 300, 2)) e.Rows.push_back(row.substr(0, 255 * 2));
    e.Pitch = 256;
    e.CharWidth = 8;
    cases.push_back({"XBinCutAt255", "WIDE.XB", XBinHeader(300, 2, 16, 0) + cells, 8, e});
  }
  {
    // The four kinds of run, each across a row end, 5 columns by 4 rows;
    // the run after the last cell is not read.
    std::string runs;
    runs += char(0x00 | (3 - 1));
    runs += Pair('a', 1) + Pair('b', 2) + Pair('c', 3);
    runs += char(0x40 | (4 - 1));
    runs += 'D';
    runs += {char(4), char(5), char(6), char(7)};
    runs += char(0x80 | (6 - 1));
    runs += char(0x1E);
    runs += "EFGHIJ";
    runs += char(0xC0 | (7 - 1));
    runs += Pair('K', 0x2F);
    runs += char(0xC0 | 63);
    runs += Pair('!', 0x4F);
    const std::string cells = Pair('a', 1) + Pair('b', 2) + Pair('c', 3) + Pair('D', 4) + Pair('D', 5) +
                              Pair('D', 6) + Pair('D', 7) + Text("EFGHIJ", 0x1E) + Text("KKKKKKK", 0x2F);
    Expected e;
    e.Rows = RowsOf(cells, 5, 4);
    e.CharWidth = 8;
    cases.push_back({"XBinRuns", "RUNS.XB", XBinHeader(5, 4, 16, XBinCompressed) + runs, 8, e});
  }
  {
    // 512 characters: the second 256 glyphs for attribute bit 3.
    const std::string font = Font(16, 512, 1);
    const std::string cells = Pair('A', 0x07) + Pair('A', 0x0F) + Pair('B', 0x01) + Pair('B', 0x19);
    Expected e;
    e.Rows = {cells};
    e.CharWidth = 8;
    e.Font0 = font.substr(0, 256 * 16);
    e.Font1 = font.substr(256 * 16);
    cases.push_back({"XBin512", "BIG.XB", XBinHeader(4, 1, 16, XBinFont | XBin512) + font + cells, 8, e});
  }
  {
    // ArtWorx: the EGA's 64 colours, a 16-line font, 80 columns, bright backgrounds.
    const std::string font = Font(16, 256, 5);
    const std::string cells = CellsFrom(3, 80 * 2 + 7);
    Expected e;
    e.Rows = RowsOf(cells, 80, 3);
    e.CharWidth = 8;
    e.Blink = false;
    e.Font0 = font;
    const std::string ega = Palette(64);
    for (int i : {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63}) e.Colours += ega.substr(std::size_t(3 * i), 3);
    cases.push_back({"ArtWorx", "ART.ADF", std::string(1, '\x01') + ega + font + cells, 8, e});
  }
  {
    // iCE Draw: a run across the row end, font and palette at the end, then a record.
    const std::string font = Font(16, 256, 7);
    const std::string data = CellsFrom(0, 3) + std::string("\x01\x00", 2) + Word(9) + Pair('R', 0x4E) + CellsFrom(3, 8);
    const std::string cells = CellsFrom(0, 3) + Text("RRRRRRRRR", 0x4E) + CellsFrom(3, 8);
    testing_support::SauceFields record;
    record.Title = "ice";
    Expected e;
    e.Rows = RowsOf(cells, 10, 2);
    e.CharWidth = 8;
    e.Blink = false;
    e.Font0 = font;
    e.Colours = Palette(16);
    cases.push_back({"IceDraw", "ICE.IDF",
                     testing_support::WithSauce(IceDrawHeader(10, 2) + data + font + Palette(16), record), 8, e});
  }
  {
    // PCBoard: colours, a column, a tab; other codes are text.
    Expected e;
    e.Rows = {Pair('A', 0x07) + Text("Hi @Xzz@USER@", 0x1F),
              std::string(18, '\0') + Pair('X', 0x1F) + Text("ab", 0x4E) + std::string(8, '\0') + Pair('c', 0x4E)};
    // The cells the file never wrote are the blank row's.
    for (std::string& row : e.Rows)
      for (std::size_t i = 0; i < row.size(); i += 2)
        if (row[i] == '\0' && row[i + 1] == '\0') row[i] = ' ';
    cases.push_back({"PcBoard", "BBS.PCB", "A@X1FHi @Xzz@USER@\r\n@POS:10@X@X4Eab\tc", 8, e});
  }
  {
    Expected e;
    // A code cut off by the end is text.
    e.Rows = {Text("New@X1", 0x07)};
    cases.push_back({"PcBoardClear", "CLS.PCB", "Old\r\nrows\r\n@CLS@New@X1", 8, e});
  }
  // ---- damaged files: what can be shown, nothing at worst
  {
    // Ten rows claimed, two and a half there.
    const std::string cells = CellsFrom(0, 10);
    Expected e;
    e.Rows = RowsOf(cells, 4, 3);
    e.CharWidth = 8;
    cases.push_back({"XBinTruncated", "CUT.XB", XBinHeader(4, 10, 16, 0) + cells + "q", 8, e});
  }
  {
    // A run cut off: the cells it brought.
    std::string runs;
    runs += char(0x00 | 5);
    runs += Pair('a', 1) + Pair('b', 2) + 'c';
    Expected e;
    e.Rows = {Pair('a', 1) + Pair('b', 2)};
    e.CharWidth = 8;
    cases.push_back({"XBinRunCut", "RUNCUT.XB", XBinHeader(8, 8, 16, XBinCompressed) + runs, 8, e});
  }
  {
    // A font of 40 lines is not loaded; the cells after it are shown.
    const std::string cells = CellsFrom(0, 6);
    Expected e;
    e.Rows = {cells};
    e.CharWidth = 8;
    cases.push_back({"XBinTallFont", "TALL.XB", XBinHeader(6, 1, 40, XBinFont) + Font(40, 256, 0) + cells, 8, e});
  }
  {
    // A font cut off by the end is not loaded either.
    Expected e;
    e.CharWidth = 8;
    cases.push_back({"XBinFontCut", "FCUT.XB", XBinHeader(6, 1, 16, XBinFont | XBin512) + Font(16, 300, 0), 8, e});
  }
  {
    Expected e;
    e.CharWidth = 8;
    cases.push_back({"XBinWidthZero", "ZERO.XB", XBinHeader(0, 5, 16, 0) + CellsFrom(0, 20), 8, e});
  }
  {
    // Not an XBin at all, by its name.
    Expected e;
    e.CharWidth = 8;
    cases.push_back({"XBinNoHeader", "FAKE.XB", "hello, world", 8, e});
  }
  {
    Expected e;
    e.CharWidth = 8;
    e.Blink = false;
    cases.push_back({"IceDrawShort", "SHORT.IDF", std::string("\x04" "1.", 3), 8, e});
  }
  {
    // A run far longer than the drawing, and no font or palette after it:
    // the drawing's height is where it ends.
    const std::string data = std::string("\x01\x00", 2) + Word(65535) + Pair('#', 0x1F);
    Expected e;
    e.Rows = {Pair('#', 0x1F) + Pair('#', 0x1F), Pair('#', 0x1F) + Pair('#', 0x1F)};
    e.CharWidth = 8;
    e.Blink = false;
    cases.push_back({"IceDrawNoTail", "NOTAIL.IDF", IceDrawHeader(2, 2) + data, 8, e});
  }
  {
    Expected e;
    e.CharWidth = 8;
    e.Blink = false;
    cases.push_back({"ArtWorxShort", "SHORT.ADF", std::string(1, '\x01') + Palette(20), 8, e});
  }
  return cases;
}

class PicturesTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PicturesTest, ShowsEveryCellInTheFilesLettersAndColoursAndGivesTheVgaBack) {
  const PictureCase& c = GetParam();
  const RunResult run = RunViewer(c.File, c.Content, c.ModeIndex);
  ASSERT_EQ(run.ExitCode, 0);
  ASSERT_EQ(run.Seen.size(), 1u);
  const Shown& s = run.Seen[0];
  const Expected& e = c.Want;

  EXPECT_EQ(s.Display.Rows, e.ScreenRows);
  EXPECT_EQ(s.Display.CharHeight, e.CharHeight);
  EXPECT_EQ(s.Display.CharWidth, e.CharWidth);
  EXPECT_EQ(s.Display.BlinkEnabled, e.Blink);
  EXPECT_EQ(s.Pitch, e.Pitch);
  const std::size_t line = std::size_t(2 * s.Pitch);
  for (int r = 0; r < s.Display.Rows; ++r) {
    std::string want = r < int(e.Rows.size()) ? e.Rows[std::size_t(r)] : "";
    while (want.size() < line) want += std::string(" \0", 2);
    const std::string got(reinterpret_cast<const char*>(s.Text.data()) + r * line, line);
    for (int col = 0; col < s.Pitch; ++col)
      EXPECT_EQ(got.substr(std::size_t(col * 2), 2), want.substr(std::size_t(col * 2), 2))
          << "row " << r + 1 << " column " << col + 1;
  }

  // The glyphs in maps 0 and 1 of plane 2, 32 bytes a glyph.
  const auto expectMap = [&](int map, const std::string& font, int height) {
    const uint8_t* plane = s.Vga.Plane2.data() + (map & 3) * 16384 + (map >> 2) * 8192;
    for (int ch = 0; ch < 256; ++ch)
      for (int l = 0; l < height; ++l)
        ASSERT_EQ(plane[ch * 32 + l], uint8_t(font[std::size_t(ch * height + l)])) << "map " << map << " glyph " << ch;
  };
  if (e.Font0.empty()) {
    const std::string rom(run.RomFont16.begin(), run.RomFont16.end());
    if (e.CharHeight == 16) expectMap(0, rom, 16);
  } else {
    expectMap(0, e.Font0, e.FontHeight);
  }
  if (!e.Font1.empty()) {
    expectMap(1, e.Font1, e.FontHeight);
    EXPECT_EQ(s.Vga.CharacterMaps, 0x04);
    // On the monitor: the cell with bit 3 takes the second map's glyph,
    // still in colour 15.
    const uint32_t* colours = s.Colours;
    for (int l = 0; l < 16; ++l)
      for (int x = 0; x < 8; ++x) {
        const bool low = (uint8_t(e.Font0[std::size_t('A' * 16 + l)]) >> (7 - x)) & 1;
        const bool high = (uint8_t(e.Font1[std::size_t('A' * 16 + l)]) >> (7 - x)) & 1;
        EXPECT_EQ(s.Picture.Pixels[std::size_t(l * s.Picture.Width + x)], low ? colours[7] : colours[0]);
        EXPECT_EQ(s.Picture.Pixels[std::size_t(l * s.Picture.Width + 8 + x)], high ? colours[15] : colours[0]);
      }
  } else {
    EXPECT_EQ(s.Vga.CharacterMaps, 0x00);
  }

  // The 16 attribute colours: the file's where it has a palette, else as they were.
  static constexpr int DacOf[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  for (int i = 0; i < 16; ++i)
    for (int k = 0; k < 3; ++k) {
      const std::size_t at = std::size_t(3 * DacOf[i] + k);
      const uint8_t want = e.Colours.empty() ? Before.Dac[at] : uint8_t(e.Colours[std::size_t(3 * i + k)]);
      EXPECT_EQ(s.Vga.Dac[at], want) << "colour " << i;
    }

  // Back in the main screen's mode: the VGA's own font, palette, letters and bit 7.
  // Map 0 is the one shown for both halves again (a second map keeps what
  // the file put there, unseen, as on a VGA).
  EXPECT_EQ(std::vector<uint8_t>(After.Plane2.begin(), After.Plane2.begin() + 8192),
            std::vector<uint8_t>(Before.Plane2.begin(), Before.Plane2.begin() + 8192));
  EXPECT_EQ(After.Dac, Before.Dac);
  EXPECT_EQ(After.Clocking, Before.Clocking);
  EXPECT_EQ(After.CharacterMaps, Before.CharacterMaps);
  EXPECT_EQ(After.Misc, Before.Misc);
  EXPECT_EQ(After.AttributeMode, Before.AttributeMode);
  EXPECT_EQ(After.MaxScanLine, Before.MaxScanLine);
  EXPECT_EQ(After.Rows, 50);
}

// A file of each kind at 2400 BPS in the Viewer model: drawn while read, one
// tick a 16 bytes, and the same screen as the Reader model's.
TEST(PicturesPacing, TheModemSpeedAndTheViewerModelActOnThemAsOnAnsi) {
  for (const PictureCase& c : Cases()) {
    const std::string name = c.Name;
    if (name != "BinWithRecord" && name != "XBinRuns" && name != "PcBoard" && name != "IceDraw") continue;
    SCOPED_TRACE(name);
    const RunResult reader = RunViewer(c.File, c.Content, c.ModeIndex);
    const RunResult viewer = RunViewer(c.File, c.Content, c.ModeIndex, "wait:4000 Esc", 2400, ModelViewer);
    ASSERT_EQ(viewer.ExitCode, 0);
    ASSERT_EQ(viewer.Seen.size(), 1u);
    // The cells the file wrote; the rest of the screen is the clear's grey on black.
    for (std::size_t r = 0; r < c.Want.Rows.size(); ++r) {
      const std::string& want = c.Want.Rows[r];
      const uint8_t* got = viewer.Seen[0].Text.data() + r * 160;
      for (std::size_t i = 0; i < want.size(); i += 2) {
        if (want[i] == ' ' && want[i + 1] == 0) continue;
        EXPECT_EQ(got[i], uint8_t(want[i])) << "row " << r + 1 << " column " << i / 2 + 1;
        EXPECT_EQ(got[i + 1], uint8_t(want[i + 1])) << "row " << r + 1 << " column " << i / 2 + 1;
      }
    }
    // The bytes the loop takes: the cells', not the font's or the record's.
    // The key comes 4 s in, once the picture is whole: loading took as
    // long as the screen kept changing, a tick a wait.
    const double ticks = viewer.Seen[0].LastChange;
    std::size_t data = c.Content.size();
    if (name == "BinWithRecord") data = 3 * 160;
    if (name == "IceDraw") data = 3 * 2 + 6 + 8 * 2;
    if (name == "XBinRuns") data = c.Content.size() - 11 - 3;  // the run after the last cell is never read
    EXPECT_NEAR(ticks, double(data) / 16, 2.0) << data << " bytes";
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, PicturesTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.Name); });

}  // namespace

namespace {

// The whole program: the list, a picture with a font, palette and letters
// of its own, and the list again, which must look as it did before.
TEST(PicturesInTheProgram, TheMainScreenComesBackInTheVgasOwnLettersAndColours) {
  for (const char* name : {"XBin512", "ArtWorx", "BinWithRecord", "IceDraw"}) {
    SCOPED_TRACE(name);
    PictureCase c;
    for (const PictureCase& each : Cases())
      if (std::string(each.Name) == name) c = each;
    testing_support::TempDir dir;
    dir.Write(c.File, c.Content);
    const std::string before = (dir.Path() / "before.png").string(), shown = (dir.Path() / "shown.png").string(),
                      after = (dir.Path() / "after.png").string();
    pc::MachineConfig config;
    config.Mounts = {{'C', dir.Str()}};
    config.StartDirectory = dir.Str();
    config.HostPathSet = true;
    testing_support::ScriptedMachine machine(
        config, "wait:3000 png:" + before + " Enter wait:500 png:" + shown + " Esc wait:3000 png:" + after + " Esc");
    ASSERT_EQ(machine.Run(KestrelMain), 0) << machine.LastEnd().Message;
    pc::Picture b, s, a;
    ASSERT_TRUE(testing_support::ReadPngFile(before, b));
    ASSERT_TRUE(testing_support::ReadPngFile(shown, s));
    ASSERT_TRUE(testing_support::ReadPngFile(after, a));
    EXPECT_NE(s.Pixels, b.Pixels) << "the picture was shown";
    EXPECT_EQ(a.Width, b.Width);
    EXPECT_EQ(a.Height, b.Height);
    EXPECT_EQ(a.Pixels, b.Pixels) << "the list looks as before";
  }
}

}  // namespace

namespace {

// The miniatures take the same cells and colours: each kind in the graphics
// viewer's rows as the text viewer has them, the file's palette in the DAC.
std::vector<std::vector<CellEntry>> GraphicsRowsSeen;
std::vector<uint8_t> GraphicsDac;  // the 16 colours of the mode

class GraphicsRecorder : public pc::Probe {
 public:
  void OnKeyRead(uint8_t) override {
    if (!GraphicsRowsSeen.empty()) return;
    for (const CellRow* row = GraphicsViewer.Rows.Head; row != nullptr; row = row->Next)
      GraphicsRowsSeen.emplace_back(row->Data(), row->Data() + GraphicsViewer.Target.Cursor.Width);
    GraphicsDac.assign(machine.Dac(), machine.Dac() + 48);
  }
  explicit GraphicsRecorder(pc::Machine& m) : machine(m) {}

 private:
  pc::Machine& machine;
};

void GraphicsProgram() {
  VideoSegment = ColourTextSegment;
  Settings = SettingsRecord{};
  SetTextMode(TextMode80x50);
  ViewGraphics(FileName, 0, 0, 0, ModelReader);
}

TEST(PicturesInTheMiniatures, TheGraphicsViewerTakesTheSameCells) {
  for (const char* name : {"BinWithRecord", "XBinRuns", "PcBoard", "XBinFontPalette", "ArtWorx"}) {
    SCOPED_TRACE(name);
    PictureCase c;
    for (const PictureCase& each : Cases())
      if (std::string(each.Name) == name) c = each;
    testing_support::TempDir dir;
    dir.Write(c.File, c.Content);
    FileName = c.File;
    pc::MachineConfig config;
    config.Mounts = {{'C', dir.Str()}};
    config.StartDirectory = dir.Str();
    // The key after the mode set's waits, once the picture is loaded.
    testing_support::ScriptedMachine machine(config, "wait:1000 Esc");
    GraphicsRecorder recorder(machine);
    machine.SetProbe(&recorder);
    GraphicsRowsSeen.clear();
    ASSERT_EQ(machine.Run(GraphicsProgram), 0) << machine.LastEnd().Message;
    ASSERT_GE(GraphicsRowsSeen.size(), c.Want.Rows.size());
    // The file's colours are the mode's 16, the blends mixed from them.
    if (!c.Want.Colours.empty()) {
      EXPECT_EQ(std::string(GraphicsDac.begin(), GraphicsDac.end()), c.Want.Colours);
    }
    // Bit 7 a bright background where the file says so, else it is dropped
    // (the miniatures do not blink).
    const bool bright = !c.Want.Blink;
    for (std::size_t r = 0; r < c.Want.Rows.size(); ++r)
      for (std::size_t i = 0; i < c.Want.Rows[r].size(); i += 2) {
        const uint8_t ch = uint8_t(c.Want.Rows[r][i]), a = uint8_t(c.Want.Rows[r][i + 1]);
        const CellEntry& cell = GraphicsRowsSeen[r][i / 2];
        if (ch == ' ' && a == 0) continue;
        EXPECT_EQ(cell.Character, ch) << "row " << r + 1 << " column " << i / 2 + 1;
        EXPECT_EQ(cell.Foreground, a & 0x0F) << "row " << r + 1 << " column " << i / 2 + 1;
        EXPECT_EQ(cell.Background, bright ? a >> 4 : (a >> 4) & 7) << "row " << r + 1 << " column " << i / 2 + 1;
      }
  }
}

}  // namespace
