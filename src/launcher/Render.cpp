#include "launcher/Render.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "host/monitor/Capture.h"
#include "host/monitor/Monitor.h"
#include "host/monitor/PngStream.h"
#include "launcher/Info.h"
#include "platform/Machine.h"
#include "platform/Platform.h"
#include "screen/Cursor.h"
#include "screen/FileWidth.h"
#include "screen/Sauce.h"
#include "screen/SauceHints.h"
#include "textview/TextView.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;

constexpr int BandRows = 64;  // rows composed at a time
constexpr uint8_t TwentyFiveRows = 8, FiftyRows = 9;  // the viewer's mode indices

const RenderJob* Job = nullptr;
std::string DosName;
pc::PngStream* Output = nullptr;
std::FILE* OutputFile = nullptr;
int RowsDrawn = 0;
int ColumnsDrawn = 0;

// How messages name the output.
std::string OutputShown(const RenderJob& job) { return job.Output == "-" ? "standard output" : job.Output; }

// Ends the run; the file it was writing is thrown away.
[[noreturn]] void CannotWrite() {
  throw pc::ProgramEnd{1, OutputShown(*Job) + ": cannot write: " + std::strerror(errno != 0 ? errno : EIO)};
}

// The file a path names, by device and inode; false when there is none.
bool Identify(int fd, const std::string& path, std::pair<dev_t, ino_t>& id) {
  struct stat st {};
  if ((fd >= 0 ? ::fstat(fd, &st) : ::stat(path.c_str(), &st)) != 0) return false;
  id = {st.st_dev, st.st_ino};
  return true;
}

// The sixteen colours, and a DAC in which each colour's entry holds its own
// number as blue: the monitor then draws every dot as 4 x its colour number
// (a 6-bit blue n is 4n on eight bits), which becomes the dot's index in the
// PNG's palette. Colours that share an entry are one colour anyway.
std::vector<uint32_t> NumberColours(const pc::DisplayState& d, std::array<uint8_t, 768>& numbered) {
  uint32_t colours[16];
  pc::AttributeColours(d, colours);
  numbered.fill(0);
  for (int i = 0; i < 16; ++i) numbered[std::size_t(d.AttributePalette[i]) * 3 + 2] = uint8_t(i);
  return std::vector<uint32_t>(colours, colours + 16);
}

// Runs on the machine: the viewer's mode and bit 7, its loading, and then
// every row the file reached through the monitor, a band at a time.
void RenderProgram() {
  // What the artist recorded goes into the picture's own texts, and, unless
  // turned off, into how it is drawn.
  std::vector<pc::PngStream::Text> texts;
  SauceRecord record;
  SauceHints hints;
  if (ReadSauce(DosName, record)) {
    if (!record.Title.Empty()) texts.emplace_back("Title", Utf8Of(record.Title.View()));
    if (!record.Author.Empty()) texts.emplace_back("Author", Utf8Of(record.Author.View()));
    if (!record.Group.Empty()) texts.emplace_back("Description", Utf8Of(record.Group.View()));
    if (Job->Sauce) hints = HintsOf(record);
  }
  const int screenRows = Job->Rows != 0 ? Job->Rows : hints.FiftyRows ? 50 : 25;
  SetTextMode(screenRows == 50 ? TextMode80x50 : TextMode80x25);
  ApplyTextHints(hints);
  ApplyBit7(Job->Ice || hints.Ice);
  GivenColumns = Job->Columns;
  const int rows = LoadTextPicture(DosName, screenRows == 50 ? FiftyRows : TwentyFiveRows);
  GivenColumns = 0;
  // A damaged picture draws what it has; one with nothing is refused.
  if (rows == 0) throw pc::ProgramEnd{1, "nothing in it to draw: no cells of a picture"};
  // The picture's whole width, each row's first columns.
  const int columns = PictureColumns();
  const std::size_t rowBytes = std::size_t(columns) * 2;

  pc::DisplayState d = pc::Machine::Current().Display();
  d.Columns = columns;
  d.CursorVisible = false;
  d.BlinkPhaseOn = true;  // blinking cells shown lit
  std::array<uint8_t, 768> numbered;
  const std::vector<uint32_t> colours = NumberColours(d, numbered);
  d.Dac = numbered.data();
  const int width = columns * d.CharWidth;
  const int height = rows * d.CharHeight;
  // A DOS monitor shows the 400 lines of either text mode as three quarters
  // of the screen's 80 columns: line y of the PNG is line y * 1600 / (3 *
  // 80 cells) of the picture, whatever its width.
  const bool stretch = Job->Aspect == RenderJob::AspectKind::Dos ||
                       (Job->Aspect == RenderJob::AspectKind::Record && hints.Stretched);
  const int64_t shown = stretch ? 3 * int64_t(80 * d.CharWidth) : 1600;
  const auto sourceLine = [&](int64_t y) { return y * 1600 / shown; };
  const int outputHeight = int((int64_t(height) * shown + 1599) / 1600);
  if (!Output->Begin(OutputFile, width, outputHeight, colours, texts)) CannotWrite();

  std::vector<uint8_t> cells(std::size_t(BandRows) * rowBytes);
  std::vector<uint8_t> lines, written;
  pc::Picture band;
  const TextRow* row = PictureRows();
  // Two dots a byte, each line on its own: a picture of an odd width (255
  // columns of 9 dots) ends its lines in half a byte.
  const std::size_t lineBytes = std::size_t(width + 1) / 2;
  int64_t outputLine = 0;
  for (int done = 0; done < rows;) {
    const int n = std::min(BandRows, rows - done);
    for (int i = 0; i < n; ++i, row = row->Next)
      std::memcpy(cells.data() + std::size_t(i) * rowBytes, row->Data(), rowBytes);
    d.TextCells = cells.data();
    d.Rows = n;
    pc::ComposePicture(d, band);
    lines.assign(std::size_t(band.Height) * lineBytes, 0);
    for (int y = 0; y < band.Height; ++y) {
      const uint32_t* dots = &band.Pixels[std::size_t(y) * std::size_t(width)];
      uint8_t* out = &lines[std::size_t(y) * lineBytes];
      for (int x = 0; x < width; ++x) out[x / 2] |= uint8_t((dots[x] >> 2 & 15) << (x % 2 == 0 ? 4 : 0));
    }
    // The band's lines, each as many times as the stretch gives it.
    const int64_t first = int64_t(done) * d.CharHeight, end = first + band.Height;
    written.clear();
    for (; outputLine < outputHeight && sourceLine(outputLine) < end; ++outputLine) {
      const uint8_t* from = lines.data() + std::size_t(sourceLine(outputLine) - first) * lineBytes;
      written.insert(written.end(), from, from + lineBytes);
    }
    if (!written.empty() && !Output->Write(written.data(), int(written.size() / lineBytes))) CannotWrite();
    done += n;
  }
  FreeRows();
  UndoTextHints(hints);
  RowsDrawn = rows;
  ColumnsDrawn = columns;
}

}  // namespace

RenderResult RenderToPng(const RenderJob& job) {
  RenderResult result;
  // The file's directory is a drive of its own: nothing else is looked at.
  pc::MachineConfig config;
  config.Mounts = {{'C', job.File.Directory}};
  config.StartDirectory = job.File.Directory;
  config.HostPathSet = true;
  config.HeapBytes = job.HeapBytes;
  config.Font = job.Font;
  config.FontDirectory = job.FontDirectory;
  // Listed, so that it opens as often as asked: for its record, then its picture.
  if (job.File.FromInput) config.MemoryFiles = {{job.File.Directory, job.File.Name, job.File.Bytes, true}};
  pc::Machine machine(config);
  result.FontProblem = machine.Fonts().Problem;
  const std::string dosPath = job.File.FromInput ? job.File.Name : machine.DosPathOf(job.File.Path());
  if (dosPath.empty()) {
    result.ExitCode = 2;
    result.Message = Quoted(job.File.Path()) + " has no name on the virtual PC's drives";
    return result;
  }

  std::error_code error;
  if (!job.File.FromInput && job.Output != "-" && fs::equivalent(job.Output, job.File.Path(), error)) {
    result.ExitCode = 2;
    result.Message = "the picture would be written over the file itself";
    return result;
  }
  // The picture goes to a file of its own beside the output, which takes the
  // output's place once it is whole: a failure leaves what was there.
  pc::PngStream output;
  Job = &job;
  DosName = dosPath.substr(dosPath.rfind('\\') + 1);
  Output = &output;
  RowsDrawn = 0;
  ColumnsDrawn = 0;
  bool ran = false;
  const auto draw = [&](std::FILE* file) {
    OutputFile = file;
    ran = true;
    result.ExitCode = machine.Run(RenderProgram);
    result.Message = machine.LastEnd().Message;
    return result.ExitCode == 0 && output.Finish();
  };
  std::string unwritten;
  if (job.Output == "-") {
    // Straight out: there is nothing to put in place, or to leave as it was.
    errno = 0;
    const bool drawn = draw(stdout);
    const bool flushed = std::fflush(stdout) == 0;
    if (!drawn || !flushed)
      unwritten = std::string("cannot write: ") + std::strerror(errno != 0 ? errno : EIO);
  } else {
    unwritten = pc::ReplaceFile(job.Output, draw);
  }
  Output = nullptr;
  OutputFile = nullptr;
  Job = nullptr;
  if (!unwritten.empty() && (!ran || result.ExitCode == 0)) {
    result.ExitCode = 1;
    result.Message = OutputShown(job) + ": " + unwritten;
  }
  result.Rows = RowsDrawn;
  result.Columns = ColumnsDrawn;
  return result;
}

std::string RenderRefusal(const std::vector<RenderJob>& jobs) {
  std::vector<std::pair<dev_t, ino_t>> inputs;
  for (const RenderJob& job : jobs) {
    std::pair<dev_t, ino_t> id;
    if (job.File.FromInput ? Identify(STDIN_FILENO, "", id) : Identify(-1, job.File.Path(), id)) inputs.push_back(id);
  }
  for (const RenderJob& job : jobs) {
    const bool out = job.Output == "-";
    if (out && ::isatty(STDOUT_FILENO))
      return "--render=-: standard output is a terminal; send the picture to a file or a pipe";
    std::pair<dev_t, ino_t> id;
    if (!(out ? Identify(STDOUT_FILENO, "", id) : Identify(-1, job.Output, id))) continue;
    if (std::find(inputs.begin(), inputs.end(), id) != inputs.end())
      return OutputShown(job) + " is one of the files to draw; the picture would be written over it";
  }
  return "";
}

}  // namespace launcher
