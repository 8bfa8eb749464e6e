/*
 * Reads a file's SAUCE record by running a small program inside a virtual PC, then words the
 * result as text or as JSON. ReadSauceOf sets up the machine and runs ReadProgram on it, and the
 * two pass the file name and the result through a pair of file-level variables, so only one read
 * may be under way at a time. SauceText and SauceJson take the finished SauceInfo and share the
 * helpers for type names, size, shown width and flags, so both outputs agree. Text in the record
 * is code page 437 and is turned into UTF-8 on its way out.
 */
#include "launcher/Info.h"

#include <cstdio>
#include <memory>

#include "host/Escape.h"
#include "host/terminal/Cp437.h"
#include "platform/Machine.h"
#include "platform/Platform.h"
#include "platform/vga/RomFonts.h"
#include "screen/SauceHints.h"

namespace launcher {

namespace {

// Points at the local result in ReadSauceOf, and is set only while the machine runs; ReadProgram
// dereferences it without a check.
SauceInfo* Reading = nullptr;
std::string ReadName;

// Run by the machine, with no arguments. Record is filled only when ReadSauce succeeds, so an
// empty one later means that no record was read.
void ReadProgram() {
  SauceRecord record;
  if (ReadSauce(ReadName, record, &Reading->Comments)) Reading->Record = record;
}

// The type byte from the record is the index into these tables, so an entry's place is its
// meaning: inserting one in the middle renames all that follow.
const char* const DataTypes[] = {"none",  "character", "bitmap", "vector",    "audio",
                                 "binary text", "XBin", "archive", "executable"};
const char* const CharacterTypes[] = {"ASCII", "ANSI",   "ANSI animation", "RIP script", "PCBoard",
                                      "Avatar", "HTML", "source",         "TundraDraw"};
const char* const BitmapTypes[] = {"GIF", "PCX", "LBM/IFF", "TGA", "FLI", "FLC", "BMP",
                                   "GL",  "DL",  "WPG",     "PNG", "JPG", "MPG", "AVI"};
const char* const VectorTypes[] = {"DXF", "DWG", "WPG", "3DS"};
const char* const ArchiveTypes[] = {"ZIP", "ARJ", "LZH", "ARC", "TAR", "ZOO", "RAR", "UC2", "PAK", "SQZ"};

// N comes from the table itself, so a byte beyond its end, such as data type 9 with nine names,
// gives "file type 9" instead of reading past the array.
template <std::size_t N>
std::string Named(const char* const (&names)[N], uint8_t index) {
  return index < N ? names[index] : "file type " + std::to_string(index);
}

// "CCYYMMDD" as 1996-04-12; anything else as written.
std::string DateText(std::string_view date) {
  // Only the length and the digits are checked, not the calendar: "19961399" comes out as
  // 1996-13-99.
  bool digits = date.size() == 8;
  for (char c : date) digits = digits && c >= '0' && c <= '9';
  if (!digits) return Utf8Of(date);
  return std::string(date.substr(0, 4)) + "-" + std::string(date.substr(4, 2)) + "-" + std::string(date.substr(6, 2));
}

std::string SpacingText(uint8_t flags) {
  switch (flags & SauceSpacingMask) {
    case SauceSpacing8: return "8-pixel letters";
    case SauceSpacing9: return "9-pixel letters";
    case 0: return "letter spacing not given";
    // The mask can leave a bit pattern that is neither of the named values nor 0; it is reported
    // apart from "not given".
    default: return "letter spacing unknown";
  }
}

std::string AspectText(uint8_t flags) {
  switch (flags & SauceAspectMask) {
    case SauceAspectSquare: return "square pixels";
    case SauceAspectStretched: return "stretched as on a 4:3 screen";
    case 0: return "aspect ratio not given";
    default: return "aspect ratio unknown";
  }
}

// A JSON string of UTF-8 text; bytes that are no UTF-8 become U+FFFD.
std::string Json(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      if (b == '"' || b == '\\') {
        out += '\\';
        out += char(b);
      } else if (b < 0x20 || b == 0x7F) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", b);
        out += escaped;
      } else {
        out += char(b);
      }
      ++i;
      continue;
    }
    // The lead byte tells how many continuation bytes follow; a stray continuation byte or an
    // impossible lead gives -1.
    const int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    // i + extra is the index of the sequence's last byte, so it must lie inside the text; a
    // sequence cut off at the end is invalid.
    bool valid = extra > 0 && i + std::size_t(extra) < text.size();
    // The shift leaves just the lead byte's payload bits: 0x1F, 0x0F or 0x07. For C3 A9 that is 3,
    // and the loop makes 3 << 6 | 0x29 = 0xE9.
    char32_t code = valid ? char32_t(b & (0x3F >> extra)) : 0;
    for (int k = 1; valid && k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(text[i + std::size_t(k)]);
      valid = (c & 0xC0) == 0x80;
      code = code << 6 | (c & 0x3F);
    }
    constexpr char32_t Least[4] = {0, 0x80, 0x800, 0x10000};
    // valid is tested first because extra may be -1, which must not index Least. The rest refuses
    // overlong forms (C0 80 decodes to 0, below 0x80), surrogates and codes past U+10FFFF.
    valid = valid && code >= Least[extra] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    if (valid) {
      out.append(text.substr(i, std::size_t(extra) + 1));
      i += std::size_t(extra) + 1;
    } else {
      out += "\xEF\xBF\xBD";
      // Skips one byte only, so those after a bad lead are examined afresh. In E2 82 22 the first
      // two bytes each become U+FFFD and the quote is still escaped.
      ++i;
    }
  }
  return out + "\"";
}

std::string Line(const char* label, const std::string& value) {
  // A label's column; a further line of the same label leaves it blank.
  std::string line = "  ";
  line += label;
  line += *label != '\0' ? ':' : ' ';
  // Values start in the same column whatever the label's length. A label may have at most 10
  // characters, since the subtraction is unsigned and would wrap.
  line.append(10 - std::string_view(label).size(), ' ');
  return line + value + "\n";
}

std::string OrNone(std::string_view cp437) { return cp437.empty() ? "(none)" : Utf8Of(cp437); }

}  // namespace

std::string Utf8Of(std::string_view cp437) {
  std::string out;
  for (char c : cp437) out += pc::Cp437Utf8(static_cast<uint8_t>(c));
  return out;
}

SauceInfo ReadSauceOf(const Place& file) {
  SauceInfo info;
  // The file's directory is a drive of its own, as for --render.
  pc::MachineConfig config;
  config.Mounts = {{'C', file.Directory}};
  config.StartDirectory = file.Directory;
  config.HostPathSet = true;
  config.Font = pc::FontChoice::Own;  // no letters are drawn
  // Standard input is a file of the machine's own, as for --render.
  if (file.FromInput) config.MemoryFiles = {{file.Directory, file.Name, file.Bytes, true}};
  pc::Machine machine(config);
  // Standard input is given by its bare name, which resolves in the start directory; a host file
  // needs the machine's DOS path for it, empty if there is none.
  const std::string dosPath = file.FromInput ? file.Name : machine.DosPathOf(file.Path());
  if (dosPath.empty()) {
    info.ExitCode = 2;
    info.Message = Quoted(file.Path()) + " has no name on the virtual PC's drives";
    return info;
  }
  // Both variables must be set before Run, since ReadProgram takes its input from them. Reading is
  // cleared afterwards because info is a local of this call.
  Reading = &info;
  ReadName = dosPath;
  info.ExitCode = machine.Run(ReadProgram);
  info.Message = machine.LastEnd().Message;
  Reading = nullptr;
  return info;
}

std::string DataTypeName(uint8_t dataType) { return Named(DataTypes, dataType); }

// What the file type means depends on the data type. For binary text it is half the width, so 80
// reads as "160 columns".
std::string FileTypeName(uint8_t dataType, uint8_t fileType) {
  switch (dataType) {
    case SauceDataCharacter: return Named(CharacterTypes, fileType);
    case 2: return Named(BitmapTypes, fileType);
    case 3: return Named(VectorTypes, fileType);
    case SauceDataBinaryText: return std::to_string(fileType * 2) + " columns";
    case 7: return Named(ArchiveTypes, fileType);
    default: return "file type " + std::to_string(fileType);
  }
}

// Leaves 0 for a dimension the record doesn't give, and callers test for that. Binary text has a
// width but no height.
void SauceSize(const SauceRecord& record, int& width, int& height) {
  width = height = 0;
  switch (record.DataType) {
    case SauceDataCharacter:
      // TInfo1 and TInfo2 are taken as columns and rows for these types only; RIP script, HTML and
      // source keep 0 by 0.
      if (record.FileType <= 2 || record.FileType == 4 || record.FileType == 5 || record.FileType == 8) {
        width = record.TInfo1;
        height = record.TInfo2;
      }
      break;
    case SauceDataBinaryText: width = record.FileType * 2; break;
    case SauceDataXBin:
      width = record.TInfo1;
      height = record.TInfo2;
      break;
    default: break;
  }
}

// Binary text falls back on a default width of its own; other types use NarrowColumns.
PictureWidth ShownWidth(const SauceRecord& record) {
  return WidthOfPicture(NoFormatColumns, &record, 0,
                        record.DataType == SauceDataBinaryText ? BinDefaultColumns : NarrowColumns);
}

// Decides whether the flags and font are described at all; both outputs ask here, so they cover
// the same records.
bool SauceHasFlags(const SauceRecord& record) {
  return (record.DataType == SauceDataCharacter && record.FileType <= SauceFileAnsiMation) ||
         record.DataType == SauceDataBinaryText;
}

// Gives a note to append to the font's name, or nothing when the font can be shown, none is named,
// or the type is not one of the character types up to SauceFileAnsiMation.
std::string FontFallback(const SauceRecord& record) {
  if (record.FontName.Empty() || record.DataType != SauceDataCharacter || record.FileType > SauceFileAnsiMation)
    return "";
  bool fifty = false;
  uint16_t page = CodePage437;
  const bool vga = ParseVgaFontName(record.FontName.View(), fifty, page);
  // Code page 437 passes without a lookup; another page needs a font file of the right height, 8
  // or 16. A name that doesn't parse as a VGA font gets the note.
  if (vga && (page == CodePage437 || pc::CodePageFontFile(page, fifty ? 8 : 16) != nullptr)) return "";
  return " (not available: shown in the VGA's code page 437 font)";
}

std::string SauceText(const std::string& shown, const SauceInfo& info) {
  const std::string name = pc::EscapeControls(shown);
  if (!info.Record) return name + ": no SAUCE record\n";
  const SauceRecord& r = *info.Record;
  std::string text = name + "\n";
  text += Line("Title", OrNone(r.Title.View()));
  text += Line("Author", OrNone(r.Author.View()));
  text += Line("Group", OrNone(r.Group.View()));
  text += Line("Date", r.Date.Empty() ? "(none)" : DateText(r.Date.View()));
  text += Line("Type", DataTypeName(r.DataType) + ", " + FileTypeName(r.DataType, r.FileType));
  int width = 0, height = 0;
  SauceSize(r, width, height);
  text += Line("Size", (width > 0 ? std::to_string(width) + " columns" : "width not given") + ", " +
                           (height > 0 ? std::to_string(height) + " rows" : "height not given"));
  // Added only when the viewers cut the picture, so the Size line keeps the record's width and
  // this one tells what is seen.
  if (const PictureWidth shown = ShownWidth(r); shown.Cut)
    text += Line("Shown", "the first " + std::to_string(shown.ViewColumns) + " of its " +
                              std::to_string(shown.Columns) + " columns (the viewers hold " +
                              std::to_string(MaxViewColumns) + ")");
  if (SauceHasFlags(r)) {
    text += Line("Flags", std::string((r.Flags & SauceIceColours) ? "iCE colours (bright backgrounds)" : "blinking") +
                              ", " + SpacingText(r.Flags) + ", " + AspectText(r.Flags));
    text += Line("Font", r.FontName.Empty() ? "not given" : Utf8Of(r.FontName.View()) + FontFallback(r));
  }
  // Only the first comment line carries the label; the others pass an empty one and stay aligned
  // under it.
  for (int i = 0; i < info.Comments.Lines; ++i)
    text += Line(i == 0 ? "Comments" : "", Utf8Of(info.Comments.Line[i].View()));
  return text;
}

// Writes one object on one line. Raw numbers stand beside their names, and the date stays as
// stored, not reformatted as in SauceText. shownWidth appears only for a cut picture, and the
// three decoded flag fields only where SauceHasFlags holds, so a reader must allow for their
// absence.
std::string SauceJson(const std::string& shown, const SauceInfo& info) {
  std::string json = "{\"file\":" + Json(shown);
  if (!info.Record) return json + ",\"sauce\":null}\n";
  const SauceRecord& r = *info.Record;
  int width = 0, height = 0;
  SauceSize(r, width, height);
  json += ",\"sauce\":{";
  json += "\"title\":" + Json(Utf8Of(r.Title.View()));
  json += ",\"author\":" + Json(Utf8Of(r.Author.View()));
  json += ",\"group\":" + Json(Utf8Of(r.Group.View()));
  json += ",\"date\":" + Json(Utf8Of(r.Date.View()));
  json += ",\"dataType\":" + std::to_string(r.DataType) + ",\"dataTypeName\":" + Json(DataTypeName(r.DataType));
  json += ",\"fileType\":" + std::to_string(r.FileType) +
          ",\"fileTypeName\":" + Json(FileTypeName(r.DataType, r.FileType));
  json += ",\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height);
  if (const PictureWidth shown = ShownWidth(r); shown.Cut) json += ",\"shownWidth\":" + std::to_string(shown.ViewColumns);
  json += ",\"tinfo\":[" + std::to_string(r.TInfo1) + "," + std::to_string(r.TInfo2) + "," +
          std::to_string(r.TInfo3) + "," + std::to_string(r.TInfo4) + "]";
  json += ",\"flags\":" + std::to_string(r.Flags);
  if (SauceHasFlags(r)) {
    const uint8_t spacing = r.Flags & SauceSpacingMask, aspect = r.Flags & SauceAspectMask;
    json += std::string(",\"iceColours\":") + ((r.Flags & SauceIceColours) ? "true" : "false");
    // null covers both "not given" and an unknown pattern, which the text output tells apart; the
    // raw flags value above still holds the difference.
    json += ",\"letterSpacing\":" + std::string(spacing == SauceSpacing8 ? "8" : spacing == SauceSpacing9 ? "9" : "null");
    json += ",\"aspectRatio\":" + std::string(aspect == SauceAspectSquare      ? "\"square\""
                                              : aspect == SauceAspectStretched ? "\"stretched\""
                                                                               : "null");
  }
  json += ",\"font\":" + Json(Utf8Of(r.FontName.View()));
  json += ",\"comments\":[";
  for (int i = 0; i < info.Comments.Lines; ++i) json += (i ? "," : "") + Json(Utf8Of(info.Comments.Line[i].View()));
  return json + "]}}\n";
}

}  // namespace launcher
