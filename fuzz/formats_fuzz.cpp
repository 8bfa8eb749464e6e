// Arbitrary bytes as each kind of picture that is not ANSI text (BIN, XBin,
// ArtWorx, iCE Draw, PCBoard), chosen by the name the file gets, through the
// picture loop into a checking target and then into the text viewer, fonts
// and palettes loaded into the VGA. Checks that no byte is handed out past
// the file, no cell lands outside its row, the loop ends, and what the
// viewer's rows and its screen then hold.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "BootedDrive.h"
#include "formats/CellLoop.h"
#include "formats/PictureFormat.h"
#include "platform/Machine.h"
#include "screen/FileWidth.h"
#include "screen/MainScreen.h"
#include "support/TempDir.h"
#include "textview/TextView.h"

namespace {

using fuzz_support::Drive;
using fuzz_support::Fail;
using fuzz_support::TheDrive;

// Keeps nothing but where the cursor is, and what was asked of it.
class CheckingTarget : public AnsiTarget {
 public:
  CheckingTarget() { Cursor.CurrentRow = Cursor.SavedRow = &rows_[0]; }
  void PutCell(uint8_t column, uint8_t) override {
    if (column < 1 || column > Cursor.Width) Fail("PutCell column " + std::to_string(column));
    if (Cursor.Foreground > 15 || Cursor.Background > 15) Fail("colour out of range");
    ++CellCount;
  }
  bool RowUp() override { return Move(-1); }
  bool RowDown() override { return Move(1); }
  void RowToTop() override { Move(-row_); }
  void ClearScreen() override { ++Clears; }
  void NewLine() override {
    if (Cursor.Column != 1) Fail("a line end with the column not at 1");
    ++Lines;
    if (row_ < Window - 1) Move(1);
  }
  long CellCount = 0, Lines = 0, Clears = 0;

 private:
  static constexpr int Window = 25;
  bool Move(int by) {
    const int to = row_ + by;
    if (to < 0 || to >= Window) return false;
    row_ = to;
    Cursor.CurrentRow = &rows_[row_];
    return true;
  }
  ListRow rows_[Window];
  int row_ = 0;
};

constexpr const char* Names[] = {"F.BIN", "F.XB", "F.ADF", "F.IDF", "F.PCB"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Drive& drive = TheDrive();
  // The name by the size, so that the seeds of each kind keep theirs; XBin
  // and iCE Draw are known by their signatures under any name.
  const char* name = Names[size % 5];
  for (const char* other : Names) std::remove((drive.Directory.Path() / other).c_str());
  {
    std::FILE* f = std::fopen((drive.Directory.Path() / name).c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size != 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
  }
  const PictureFormat format = ReadPictureFormat(name);
  if (format.DataStart < 0 || format.DataEnd < format.DataStart || uint32_t(format.DataEnd) > size)
    Fail("the cells' place is outside the file");
  if (format.FontChars != 0 && (format.FontHeight < 1 || format.FontHeight > 32)) Fail("a font taller than 32 lines");
  if (format.Kind != PictureKind::Text) {
    CheckingTarget target;
    target.Cursor.Width = uint16_t(WidthOfPicture(format.Width, nullptr, 0, NarrowColumns).ViewColumns);
    if (target.Cursor.Width == 0) target.Cursor.Width = 1;
    StreamReader reader;
    OpenStream(reader, name, 0, ModelReader);
    const uint64_t shown = RunPictureLoop(target, reader, format);
    if (reader.Consumed > reader.FileSize) Fail("byte handed out past the end");
    if (format.Cells != 0 && shown > format.Cells) Fail("more cells than the header claims");
    if (target.Cursor.Column < 1 || target.Cursor.Column > target.Cursor.Width + 1) Fail("column outside the row");
    CloseStream(reader);
  }

  // The text viewer, with the picture's font, palette and letters.
  VideoSegment = ColourTextSegment;
  SetTextMode(TextMode80x25);
  LoadTextPicture(name, size % 2 ? 8 : 9);
  if (TextViewer.ScreenRows < 1 || TextViewer.ScreenRows > MaxScreenRows) Fail("screen rows out of range");
  const pc::DisplayState d = drive.Machine->Display();
  if (d.Rows < 1 || d.Columns * d.Rows * 2 > 32768) Fail("the screen shows more than the text window");
  FreeRows();
  return 0;
}
