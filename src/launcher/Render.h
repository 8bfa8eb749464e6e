// --render: the whole picture of a file as the text viewer holds it after
// loading it in the Reader model, drawn by the monitor's text composer.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "launcher/Places.h"
#include "platform/vga/RomFonts.h"

namespace launcher {

struct RenderJob {
  Place File;
  std::string Output;           // the PNG to write; "-": standard output
  int Rows = 0;                 // the viewer's 25 rows (9x16 cells) or 50 (9x8); 0: 50 where
                                // the record asks for "IBM VGA50", else 25
  bool Ice = false;             // attribute bit 7 as bright backgrounds, not blinking
  int Columns = 0;              // the width of a file that carries none; 0: 80
  bool Sauce = true;            // what the file's SAUCE record asks for: iCE colours, 8-pixel
                                // letters, the 50-row font, a code page, the aspect
  // The picture as the dots are (square), stretched to a DOS monitor's 4:3
  // (each line repeated to 1.35 or 1.2 lines), or as the record asks:
  // stretched only where it asks for it.
  enum class AspectKind { Record, Square, Dos };
  AspectKind Aspect = AspectKind::Record;
  std::size_t HeapBytes = 256u << 20;
  pc::FontChoice Font = pc::FontChoice::Vga;
  std::string FontDirectory;    // empty: the system's
};

struct RenderResult {
  int ExitCode = 0;     // 0; 1 when the output cannot be written; N for run-time error N
  std::string Message;  // what went wrong, for the user
  int Rows = 0;         // rows drawn
  int Columns = 0;      // columns drawn
  std::string FontProblem;  // why the VGA fonts asked for could not be read
};

RenderResult RenderToPng(const RenderJob& job);

// Why these jobs must not run, before anything is written: an output that
// is one of the inputs (the same file by device and inode, whatever its
// spelling), or a picture for a terminal. Empty when they may.
std::string RenderRefusal(const std::vector<RenderJob>& jobs);

}  // namespace launcher
