// The DOS services of platform/Platform.h on the running machine's DOS
// device. A file service that fails ends the program with the DOS error
// code as a run-time error, as the DOS run time does.
#include <string>

#include "platform/MachineImpl.h"
#include "platform/Platform.h"
#include "platform/dos/DosDevice.h"

namespace {

// Looked up again on each call, so a service reaches the device of the machine that is current at
// that moment.
pc::DosDevice& Dos() { return pc::Machine::Current().Internals().Dos; }

// Ends the program through RunTimeError, so callers need no return path after it. The device's own
// reason is added in parentheses only when it has one.
[[noreturn]] void Fail(uint8_t code, const std::string& service, const std::string& file) {
  const std::string& reason = Dos().FailureReason();
  RunTimeError(code, service + " " + file + ": " + pc::DosErrorText(code) + (reason.empty() ? "" : " (" + reason + ")"));
}

// For services on an open handle: the file's name is looked up only once the call has failed.
void Check(uint8_t code, const char* service, FileHandle file) {
  if (code != DosOk) Fail(code, service, Dos().NameOf(file));
}

}  // namespace

uint8_t DosGetCurrentDirectory(uint8_t drive, std::string& path) { return Dos().GetCurrentDirectory(drive, path); }

uint8_t DosChangeDirectory(std::string_view path) { return Dos().ChangeDirectory(path); }

uint8_t DosFindFirst(std::string_view mask, uint8_t attributes, SearchRec& rec) {
  return Dos().FindFirst(mask, attributes, rec);
}

// Continues from the record DosFindFirst was given. Its code goes back to the caller, so a search
// that stops does not end the program.
uint8_t DosFindNext(SearchRec& rec) { return Dos().FindNext(rec); }

uint8_t DosFindFirstLong(std::string_view mask, uint8_t attributes, LongSearchRec& rec) {
  return Dos().FindFirstLong(mask, attributes, rec);
}

uint8_t DosFindNextLong(LongSearchRec& rec) { return Dos().FindNextLong(rec); }

uint8_t DosFindCloseLong(LongSearchRec& rec) { return Dos().FindCloseLong(rec); }

std::string DosGetEnv(std::string_view name) { return Dos().GetEnv(name); }

std::string DosFileSearch(std::string_view name, std::string_view directories) {
  return Dos().FileSearch(name, directories);
}

FileHandle DosOpenText(std::string_view name) {
  FileHandle file = 0;
  // A nonzero code is the failure. No handle exists then, so the message takes its name from
  // Describe rather than NameOf.
  if (const uint8_t code = Dos().OpenText(name, file)) Fail(code, "open text file", Dos().Describe(name));
  return file;
}

bool DosTextEof(FileHandle file) {
  bool eof = true;
  Check(Dos().TextEof(file, eof), "end-of-file test on", file);
  return eof;
}

std::string DosTextRead(FileHandle file, std::size_t max) {
  std::string text;
  Check(Dos().TextRead(file, max, text), "read text from", file);
  return text;
}

void DosTextSkipLine(FileHandle file) { Check(Dos().TextSkipLine(file), "read line end from", file); }

FileHandle DosOpenFile(std::string_view name) {
  FileHandle file = 0;
  if (const uint8_t code = Dos().OpenFile(name, file)) Fail(code, "open file", Dos().Describe(name));
  return file;
}

uint32_t DosFileSize(FileHandle file) {
  uint32_t size = 0;
  Check(Dos().FileSize(file, size), "file size of", file);
  return size;
}

void DosBlockRead(FileHandle file, void* buffer, uint16_t count) {
  // The temporary string lives until the whole call ends, so the pointer stays valid inside Check.
  // A count of 512 gives "block read of 512 bytes from".
  Check(Dos().BlockRead(file, buffer, count), ("block read of " + std::to_string(count) + " bytes from").c_str(),
        file);
}

void DosClose(FileHandle file) {
  // The name is copied before the close, because Check would ask for it only afterwards, when the
  // handle may no longer name a file.
  const std::string name = Dos().NameOf(file);
  if (const uint8_t code = Dos().Close(file)) Fail(code, "close", name);
}

// The same open as DosOpenFile, but the error code is returned for the caller to handle instead of
// ending the program.
uint8_t DosOpenHandle(std::string_view name, FileHandle& file) { return Dos().OpenFile(name, file); }

uint8_t DosSeekHandle(FileHandle file, int32_t offset, SeekOrigin origin, uint32_t& position) {
  return Dos().Seek(file, offset, origin, position);
}

uint8_t DosReadHandle(FileHandle file, void* buffer, uint16_t count, uint16_t& got) {
  return Dos().Read(file, buffer, count, got);
}

uint8_t DosCloseHandle(FileHandle file) { return Dos().Close(file); }

// DISPLAY.SYS's part: the page's glyphs from its font files, loaded into the
// character generator at the height the mode has now, without the rest of a
// font load (the rows and the cursor stay).
uint8_t DosSetCodePage(uint16_t page) {
  pc::Machine::Impl& m = pc::Machine::Current().Internals();
  m.Touch();
  auto& cp = m.CodePage;
  // Page 437 needs no font files; clearing both flags marks any glyphs loaded earlier as not in
  // use.
  if (page == CodePage437) {
    cp.Page = CodePage437;
    cp.Has16 = cp.Has8 = false;
  } else if (page != cp.Page) {
    // Only beside the VGA's own fonts: Kestrel's glyphs have no other pages.
    if (!m.Fonts.Vga) return DosFileNotFound;
    // Filled aside first, so a page without fonts leaves the present page and its glyphs
    // untouched.
    pc::Machine::Impl::CodePageGlyphs loaded;
    loaded.Page = page;
    loaded.Has16 = pc::LoadCodePageFont(m.Fonts.Directory, page, 16, loaded.Font8x16.data()).empty();
    loaded.Has8 = pc::LoadCodePageFont(m.Fonts.Directory, page, 8, loaded.Font8x8.data()).empty();
    // One height is enough: a page with only 8x16 glyphs is accepted, with Has8 left false.
    if (!loaded.Has16 && !loaded.Has8) return DosFileNotFound;
    cp = loaded;
  }
  // Also reached when the page is unchanged, which loads its glyphs again. In graphics, or at a
  // height such as 14, only the page is recorded.
  if (!m.Vga.GraphicsShown()) {
    const int height = m.Vga.memory.FontHeight();
    if (height == 8 || height == 16) m.Vga.memory.LoadFont(m.TextFont(height), height);
  }
  return DosOk;
}

uint16_t DosGetCodePage() { return pc::Machine::Current().Internals().CodePage.Page; }
