// Bytes the terminal front end sends for the common changes, from the real
// binary in a pseudo-terminal of a given size:
// - start-up: the DOS prompt, a fade to red, the main screen, the fade back;
// - a full redraw of the main screen (the terminal was resized);
// - a one-row scroll of the list window, and of the text viewer's
//   scroll-back (the first after a turn, and one more the same way);
// - leaving the viewer: a fade pair around the main screen.
// Each counter is what arrived between the action and the next quiet spell.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "KestrelBinary.h"
#include "support/PtyRun.h"

namespace {

// 100 rows of 79 columns (a full row would wrap before its line end) in
// eight colour pairs each: art-like colour changes.
std::string ColourfulRows() {
  std::string file;
  for (int line = 0; line < 100; ++line) {
    for (int segment = 0; segment < 8; ++segment) {
      const int fg = (line + segment) % 8, bg = (line * 3 + segment + 1) % 8;
      file += "\x1b[" + std::string((line + segment) % 3 == 0 ? "1;" : "") + std::to_string(30 + fg) + ";" +
              std::to_string(40 + bg) + "m";
      for (int i = segment == 7 ? 1 : 0; i < 10; ++i) file += char(0xB0 + (line + segment + i) % 3);
    }
    file += "\x1b[0m\r\n";
  }
  return file;
}

// Bytes read until nothing has come for quietMs.
std::size_t BytesUntilQuiet(testing_support::PtyProcess& p, int quietMs = 500) {
  const std::size_t start = p.Output().size();
  std::size_t seen = start;
  for (int i = 0; i < 200; ++i) {
    p.Pump(quietMs);
    if (p.Output().size() == seen) break;
    seen = p.Output().size();
  }
  return p.Output().size() - start;
}

void BM_BytesInAPty(benchmark::State& state) {
  std::string pattern = (std::filesystem::temp_directory_path() / "kestrel-bench-XXXXXX").string();
  const std::string dir = ::mkdtemp(pattern.data());
  std::ofstream(dir + "/0.ANS", std::ios::binary) << ColourfulRows();
  // More files than the list window's 19 rows, so that it scrolls.
  for (int i = 1; i < 30; ++i) std::ofstream(dir + "/" + std::to_string(i) + ".ANS") << "x";
  for (auto _ : state) {
    testing_support::PtyProcess::Options options;
    options.Arguments = {"--display=terminal", "--mount=D:" + dir, dir};
    options.Columns = int(state.range(0));
    options.Rows = int(state.range(1));
    static const char* const Depths[][2] = {
        {"TERM=xterm-256color", "COLORTERM=truecolor"},
        {"TERM=xterm-256color", "COLORTERM="},
        {"TERM=linux", "COLORTERM="}};
    options.Environment = {Depths[state.range(2)][0], Depths[state.range(2)][1]};
    state.SetLabel(std::string(Depths[state.range(2)][0]) + " " + Depths[state.range(2)][1]);
    testing_support::PtyProcess p(options);
    state.counters["startup_bytes"] = double(BytesUntilQuiet(p, 1500));
    ::kill(p.Pid(), SIGWINCH);
    state.counters["redraw_bytes"] = double(BytesUntilQuiet(p));
    // One at a time: the BIOS keyboard buffer holds 15 keys.
    for (int i = 0; i < 19; ++i) {
      p.Send("\x1b[B");
      p.Pump(40);
    }
    BytesUntilQuiet(p);
    p.Send("\x1b[B");
    state.counters["list_scroll_bytes"] = double(BytesUntilQuiet(p));
    p.Send("\x1b[H");
    BytesUntilQuiet(p);
    p.Send("\r");
    BytesUntilQuiet(p, 1000);
    p.Send("\x1b[A");
    state.counters["scroll_turn_bytes"] = double(BytesUntilQuiet(p));
    p.Send("\x1b[A");
    state.counters["scroll_bytes"] = double(BytesUntilQuiet(p));
    p.Send("\x1b");
    state.counters["leave_viewer_bytes"] = double(BytesUntilQuiet(p, 1000));
    p.Send("\x1b");
    p.Wait(10000);
  }
  std::filesystem::remove_all(dir);
}
// Columns, rows, colour depth (0: 24-bit, 1: 256 colours, 2: 16 colours).
BENCHMARK(BM_BytesInAPty)
    ->ArgsProduct({{80}, {24, 50}, {0, 1, 2}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
