#include "screen/SauceHints.h"

#include "platform/Platform.h"
#include "screen/VgaPorts.h"

bool SauceHintsOn = true;

namespace {

constexpr uint16_t SequencerData = 0x3C5;
constexpr uint16_t MiscOutputRead = 0x3CC;
constexpr uint8_t SequencerReset = 0x00, ClockingMode = 0x01;
constexpr uint8_t AttributePanning = 0x13 | 0x20;  // bit 5 keeps the palette on the screen
constexpr uint8_t ClockSelect = 0x0C;              // misc output bits 2-3
constexpr uint8_t Clock28MHz = 0x04;               // the 720-dot modes' clock; 0 is 25 MHz

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool StartsWith(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (Upper(text[i]) != prefix[i]) return false;
  return true;
}

}  // namespace

bool ParseVgaFontName(std::string_view name, bool& fiftyRows, uint16_t& codePage) {
  fiftyRows = false;
  codePage = 437;
  if (!StartsWith(name, "IBM VGA")) return false;
  name.remove_prefix(7);
  if (StartsWith(name, "50")) {
    fiftyRows = true;
    name.remove_prefix(2);
  }
  if (name.empty()) return true;
  // " nnn": three digits, the code page.
  if (name.size() != 4 || name[0] != ' ') return false;
  uint16_t page = 0;
  for (char c : name.substr(1)) {
    if (c < '0' || c > '9') return false;
    page = uint16_t(page * 10 + (c - '0'));
  }
  codePage = page;
  return true;
}

SauceHints HintsOf(const SauceRecord& record) {
  SauceHints hints;
  if (record.DataType != SauceDataCharacter || record.FileType > SauceFileAnsiMation) return hints;
  hints.Ice = (record.Flags & SauceIceColours) != 0;
  hints.EightDots = (record.Flags & SauceSpacingMask) == SauceSpacing8;
  hints.SquarePixels = (record.Flags & SauceAspectMask) == SauceAspectSquare;
  hints.Stretched = (record.Flags & SauceAspectMask) == SauceAspectStretched;
  bool fifty = false;
  uint16_t page = 437;
  if (ParseVgaFontName(record.FontName.View(), fifty, page)) {
    hints.FiftyRows = fifty;
    hints.CodePage = page;
  }
  return hints;
}

void ReadSauceSetting() {
  const std::string value = DosGetEnv("KESTREL_SAUCE");
  SauceHintsOn = !(value.size() == 3 && Upper(value[0]) == 'O' && Upper(value[1]) == 'F' && Upper(value[2]) == 'F');
}

SauceHints HintsTaken(const SauceRecord* record) {
  return SauceHintsOn && record != nullptr ? HintsOf(*record) : SauceHints{};
}


void SetCharacterDots(bool eightDots) {
  // The sequencer is held in reset while its clock changes; 8-dot
  // characters take the 25 MHz clock, so the frame keeps its 70 Hz, and the
  // panning that shifts 9-dot text by none is 8 there but 0 here.
  OutPortW(SequencerIndex, SequencerReset | 0x01 << 8);
  const uint8_t misc = uint8_t(InPort(MiscOutputRead) & ~ClockSelect);
  OutPort(MiscOutputWrite, eightDots ? misc : uint8_t(misc | Clock28MHz));
  OutPort(SequencerIndex, ClockingMode);
  const uint8_t clocking = InPort(SequencerData);
  OutPort(SequencerData, eightDots ? uint8_t(clocking | 0x01) : uint8_t(clocking & ~0x01));
  OutPortW(SequencerIndex, SequencerReset | 0x03 << 8);
  InPort(InputStatus1);
  OutPort(AttributeWrite, AttributePanning);
  OutPort(AttributeWrite, eightDots ? 0 : 8);
}

void ApplyTextHints(const SauceHints& hints) {
  if (hints.EightDots) SetCharacterDots(true);
  // A page the DOS cannot load leaves the VGA's own 437 letters.
  if (hints.CodePage != 437) DosSetCodePage(hints.CodePage);
  if (hints.SquarePixels) SetMonitorSquarePixels(true);
}

void UndoTextHints(const SauceHints& hints) {
  if (hints.EightDots) SetCharacterDots(false);
  if (hints.CodePage != 437) DosSetCodePage(437);
  if (hints.SquarePixels) SetMonitorSquarePixels(false);
}
