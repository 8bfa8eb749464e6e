// Arbitrary bytes through the loading loop into the grid target, as a file
// on a drive of a booted virtual PC, at a picture width chosen by the size
// (80 most often, and 132, 160, 255 and a narrow 41). Checks what the
// interpreter promises: cells only in columns 1 to the width, the cursor inside the window, no byte handed
// out past the file, and a loop that ends; and that the loop's fast roads
// (runs taken whole, remembered sequences, the text viewer's cell stores)
// give the cells, cursor and reached row of the interpreter taken one byte
// at a time, by the stepped loop that paced runs use.
//
// An input whose first byte is FFh is the paced and keyed mode instead
// (PacedAndKeyed below): keys come during loading, and the paced Viewer-model
// loop and the fast loop must do what the stepped loop does with them.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BootedDrive.h"
#include "formats/PictureFormat.h"
#include "platform/Machine.h"
#include "screen/FileWidth.h"
#include "screen/Keys.h"
#include "screen/MainScreen.h"
#include "stream/LoadingLoop.h"
#include "support/GridTarget.h"
#include "support/ReferenceLoad.h"
#include "support/TempDir.h"
#include "textview/TextView.h"

namespace {

using fuzz_support::Drive;
using fuzz_support::Fail;
using fuzz_support::TheDrive;

// The cursor state but its rows, which each target holds in its own way.
bool SameColumnsAndColours(const CursorState& a, const CursorState& b) {
  return a.Column == b.Column && a.SavedColumn == b.SavedColumn && a.Foreground == b.Foreground &&
         a.Background == b.Background && a.Blink == b.Blink;
}

void WriteFile(Drive& drive, const uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen((drive.Directory.Path() / "F.ANS").c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size != 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

struct ScheduledKey {
  int Line;  // pressed as the loop ends this line (counted from 1)
  uint8_t Character, ScanCode;
};

// A grid whose line ends type keys, as a user would while the file loads.
// Only the line end types: a cell writer must never touch the keyboard.
class KeyedGrid : public testing_support::GridTarget {
 public:
  KeyedGrid(int rows, const std::vector<ScheduledKey>& keys) : GridTarget(rows, false), keys_(keys) {}
  void NewLine() override {
    GridTarget::NewLine();
    for (const ScheduledKey& k : keys_)
      if (k.Line == NewLines) TheDrive().Machine->PushKey(k.Character, k.ScanCode);
  }

 private:
  const std::vector<ScheduledKey>& keys_;
};

struct KeyedRun {
  std::deque<testing_support::GridRow> Rows;
  CursorState Cursor;
  std::size_t Current = 0;
  int32_t Consumed = 0;
  bool Stopped = false;
  int NewLines = 0;
  std::string Fault;
};

// Loads F.ANS with these keys, through RunLoadingLoop or, stepped, the
// reference loop; the keys left in the buffer are taken out after.
KeyedRun LoadWithKeys(int rows, const std::vector<ScheduledKey>& keys, uint16_t bps, uint8_t model, bool stepped) {
  KeyedGrid target(rows, keys);
  StreamReader reader;
  OpenStream(reader, "F.ANS", bps, model);
  if (stepped) RunSteppedLoadingLoop(target, reader);
  else RunLoadingLoop(target, reader);
  CloseStream(reader);
  while (KeyWaiting()) ReadKeyCode();
  target.Check();
  KeyedRun run{target.Rows, target.Cursor, target.Current, reader.Consumed, reader.StopRequested, target.NewLines,
               target.Fault};
  run.Cursor.CurrentRow = run.Cursor.SavedRow = nullptr;
  return run;
}

void CompareKeyed(const KeyedRun& a, const KeyedRun& b, const char* which) {
  if (!a.Fault.empty()) Fail(a.Fault);
  const std::string in = std::string(" in the ") + which;
  if (a.Rows.size() != b.Rows.size()) Fail("rows differ from the stepped loop's" + in);
  for (std::size_t r = 0; r < a.Rows.size(); ++r)
    if (a.Rows[r].Cells != b.Rows[r].Cells) Fail("cells differ from the stepped loop's" + in);
  if (!SameColumnsAndColours(a.Cursor, b.Cursor) || a.Current != b.Current)
    Fail("cursor differs from the stepped loop's" + in);
  if (a.Consumed != b.Consumed || a.Stopped != b.Stopped) Fail("stopped elsewhere than the stepped loop" + in);
}

// FFh, a byte of settings (bits 0-2 the speed, bit 3 the 50-row window), a
// count of keys (at most 8), three bytes a key (the line it comes at, its
// character and scan code), then the file, at most 8 KiB of it.
void PacedAndKeyed(const uint8_t* data, std::size_t size) {
  static constexpr uint16_t Speeds[] = {300, 1200, 2400, 9600, 14400, 19200, 38400, 57600};
  if (size < 3) return;
  const uint8_t settings = data[1];
  const std::size_t count = std::min<std::size_t>(data[2], 8);
  std::size_t at = 3;
  std::vector<ScheduledKey> keys;
  for (std::size_t i = 0; i < count && at + 3 <= size; ++i, at += 3)
    keys.push_back({data[at], data[at + 1], data[at + 2]});
  const std::size_t fileSize = std::min<std::size_t>(size - at, 8192);
  WriteFile(TheDrive(), data + at, fileSize);
  const int rows = settings & 8 ? 50 : 25;
  const uint16_t bps = Speeds[settings & 7];

  const KeyedRun stepped = LoadWithKeys(rows, keys, 0, ModelReader, true);
  if (stepped.Consumed > int32_t(fileSize)) Fail("byte handed out past the end");
  // An Esc stops the loop at the next pass; any other key is read and let be.
  // Each pass reads one key: an Esc typed at a line end with n keys before
  // it in the buffer is read within n + 1 passes, and each line end after
  // it is a pass at least.
  bool esc = false;
  for (const ScheduledKey& k : keys) {
    esc |= k.Character == 27 || k.ScanCode == 27;
    if (k.Character != 27 || k.Line < 1) continue;
    int before = 0;
    for (const ScheduledKey& o : keys) before += o.Line >= 1 && o.Line <= k.Line && &o != &k;
    if (stepped.NewLines > k.Line + before && !stepped.Stopped) Fail("loading went on after an Esc");
  }
  if (stepped.Stopped && !esc) Fail("stopped with no Esc typed");
  CompareKeyed(LoadWithKeys(rows, keys, bps, ModelViewer, false), stepped, "paced Viewer model");
  CompareKeyed(LoadWithKeys(rows, keys, 0, ModelViewer, false), stepped, "fast loop");
  CompareKeyed(LoadWithKeys(rows, keys, 0, ModelReader, false), stepped, "fast loop, Reader model");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Drive& drive = TheDrive();
  if (size != 0 && data[0] == 0xFF) {
    PacedAndKeyed(data, size);
    return 0;
  }
  {
    std::FILE* f = std::fopen((drive.Directory.Path() / "F.ANS").c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size != 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
  }
  // Both window heights and both viewers' clear rules, chosen by the size so
  // that the input stays plain ANSI.
  testing_support::GridTarget target(size % 2 ? 25 : 50, size % 4 >= 2);
  target.BrightBackgrounds = size % 8 >= 4;
  // A file the text viewer takes for a picture of cells (by its signature or
  // its record) is not read as ANSI there: the formats target holds those.
  if (ReadPictureFormat("F.ANS").Kind != PictureKind::Text) return 0;
  // The width the text viewer takes for the file: the command line's, unless
  // the bytes end in a SAUCE record of their own.
  static constexpr int Widths[8] = {80, 80, 80, 80, 132, 160, 255, 41};
  GivenColumns = Widths[size / 8 % 8];
  const uint16_t width = uint16_t(TextFileWidth("F.ANS").ViewColumns);
  target.Cursor.Width = width;
  StreamReader reader;
  OpenStream(reader, "F.ANS", 0, ModelReader);
  RunLoadingLoop(target, reader);
  if (reader.Consumed > reader.FileSize) Fail("byte handed out past the end");
  if (!AllConsumed(reader) && !reader.StopRequested && !reader.PastEnd) {
    // Only a 26 may stop the loop early.
    if (data[reader.Consumed - 1] != 26) Fail("loop stopped for no reason");
  }
  target.Check();
  if (!target.Fault.empty()) Fail(target.Fault);
  if (target.Cursor.Column < 1 || target.Cursor.Column > width) Fail("Column left 1 to the width after loading");
  if (target.Cursor.Foreground > 15 || target.Cursor.Background > 15) Fail("colour out of range");
  if (!target.BrightBackgrounds && target.Cursor.Background > 7) Fail("bright background without the setting");
  CloseStream(reader);

  testing_support::GridTarget reference(target.WindowRows, target.GraphicsRules);
  reference.BrightBackgrounds = target.BrightBackgrounds;
  reference.Cursor.Width = width;
  testing_support::ReferenceLoad(reference, "F.ANS");
  {
    if (reference.Rows.size() != target.Rows.size()) Fail("rows differ from the interpreter's");
    for (std::size_t r = 0; r < reference.Rows.size(); ++r)
      if (reference.Rows[r].Cells != target.Rows[r].Cells) Fail("cells differ from the interpreter's");
    if (!SameColumnsAndColours(target.Cursor, reference.Cursor) || target.Current != reference.Current ||
        target.SavedScreenRow() != reference.SavedScreenRow())
      Fail("cursor differs from the interpreter's");
  }
  // The text viewer's own cells, with the text rules.
  if (!target.GraphicsRules && !target.BrightBackgrounds) {
    VideoSegment = ColourTextSegment;
    const int reached = LoadTextPicture("F.ANS", target.WindowRows == 25 ? 8 : 9);
    if (std::size_t(reached) != reference.Reached) Fail("the text viewer reached another row than the interpreter");
    const CursorState& cursor = TextViewer.Target.Cursor;
    const CursorState& b = reference.Cursor;
    if (!SameColumnsAndColours(cursor, b)) Fail("the text viewer's cursor differs from the interpreter's");
    if (TextViewer.Columns != width) Fail("the text viewer took another width");
    std::size_t r = 0;
    for (const TextRow* row = TextViewer.Rows.Head; row != nullptr; row = row->Next, ++r) {
      if (r >= reference.Rows.size()) Fail("the text viewer has more rows than the interpreter");
      // The rows are in step with the reference's: the cursor's rows must be too.
      if ((row == cursor.CurrentRow) != (r == reference.Current))
        Fail("the text viewer's current row differs from the interpreter's");
      if ((row == cursor.SavedRow) != (&reference.Rows[r] == b.SavedRow))
        Fail("the text viewer's saved row differs from the interpreter's");
      const uint8_t* cells = row->Data();
      for (std::size_t c = 0; c < std::size_t(TextViewer.Pitch); ++c) {
        // Past the width the row stays blank.
        const testing_support::GridCell blank;
        const testing_support::GridCell& cell = c < width ? reference.Rows[r].Cells[c] : blank;
        const uint8_t attribute = uint8_t(cell.Foreground + 16 * cell.Background + (cell.Blink ? 128 : 0));
        if (cells[2 * c] != cell.Character || cells[2 * c + 1] != attribute)
          Fail("the text viewer's cells differ from the interpreter's");
      }
    }
    if (r != reference.Rows.size()) Fail("the text viewer has fewer rows than the interpreter");
    FreeRows();
  }
  GivenColumns = 0;
  return 0;
}
