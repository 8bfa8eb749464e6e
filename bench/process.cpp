// The kestrel binary as a user starts it, timed and measured from outside:
// - start-up: --version, and a headless run up to its first key wait;
// - loading: the Reader model over 32 MB of each corpus shape, whole process;
// - host memory: the peak of a run over a file of 1,000,000 short lines;
// - waiting for a key on the real clock after the fades: CPU share and
//   wake-ups a second, headless, in a pseudo-terminal and in a window (under
//   Xvfb when no DISPLAY is set; the X server's own CPU is shown apart).
//
// bench_process --write-corpus=DIR writes the files used here, one directory
// each, so that the same runs can be timed by hand (see bench/README.md).
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ArtCorpus.h"
#include "support/VirtualDisplay.h"

namespace {

namespace fs = std::filesystem;
using bench_corpus::Shape;

}  // namespace

#include "KestrelBinary.h"
#include "support/PtyRun.h"

namespace {

constexpr Shape Shapes[] = {Shape::Typical, Shape::PlainText, Shape::ColourPerCharacter, Shape::LongLines};
constexpr int ShortLines = 1000000;
// The Reader model, the first file below "..", the viewer's Esc, the shell's Esc.
constexpr const char* ViewAndLeave = "--keys=F6 Down Enter Esc Esc";

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

std::string MakeShortLines() {
  std::string text;
  for (int i = 1; i <= ShortLines; ++i) {
    if (i % 7 == 0) text += "\x1b[1;33m";
    text += "\xdb\xb2\xb1 line " + std::to_string(i) + " of the long scroller \xb0\r\n";
  }
  return text;
}

// DIR/<shape>/<SHAPE>.ANS for each shape, DIR/lines/LINES.ANS, DIR/one/ONE.ANS
// (one byte, the baseline of the loading runs) and DIR/empty (no files).
void WriteCorpus(const fs::path& dir) {
  for (Shape shape : Shapes) {
    std::string name = bench_corpus::ShapeName(shape);
    fs::create_directories(dir / name);
    std::string file = name;
    for (char& c : file) c = char(std::toupper(uint8_t(c)));
    WriteFile(dir / name / (file + ".ANS"), bench_corpus::MakeCorpus(shape));
  }
  fs::create_directories(dir / "lines");
  WriteFile(dir / "lines" / "LINES.ANS", MakeShortLines());
  fs::create_directories(dir / "one");
  WriteFile(dir / "one" / "ONE.ANS", "x");
  fs::create_directories(dir / "empty");
}

struct Corpus {
  fs::path Directory;
  Corpus() {
    std::string pattern = (fs::temp_directory_path() / "kestrel-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    Directory = pattern;
    WriteCorpus(Directory);
  }
  ~Corpus() { fs::remove_all(Directory); }
};

Corpus& TheCorpus() {
  static Corpus corpus;
  return corpus;
}

struct Child {
  pid_t Pid = -1;
  std::chrono::steady_clock::time_point Started;
};

// Starts kestrel with these arguments; standard input and output are
// /dev/null, so no terminal is found. extraEnvironment: NAME=VALUE entries.
Child Start(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment = {}) {
  Child child;
  child.Started = std::chrono::steady_clock::now();
  child.Pid = ::fork();
  if (child.Pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::setsid();  // no controlling terminal either
    for (const std::string& e : extraEnvironment) ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv{const_cast<char*>(bench_binary::KestrelBinaryPath())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(bench_binary::KestrelBinaryPath(), argv.data());
    ::_exit(127);
  }
  return child;
}

struct Ended {
  int ExitCode = -1;
  double WallSeconds = 0;
  double PeakMegabytes = 0;
};

Ended Finish(const Child& child) {
  Ended ended;
  int status = 0;
  rusage usage{};
  ::wait4(child.Pid, &status, 0, &usage);
  ended.WallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - child.Started).count();
  ended.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  ended.PeakMegabytes = double(usage.ru_maxrss) / 1024.0;
  return ended;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// Runs kestrel `runs` times; the median wall time in seconds, or a negative
// number when a run did not end with the expected code.
double MedianWall(const std::vector<std::string>& arguments, int expectedCode, int runs,
                  const std::vector<std::string>& extraEnvironment = {}, double* peakMegabytes = nullptr) {
  std::vector<double> walls;
  for (int i = 0; i < runs; ++i) {
    const Ended e = Finish(Start(arguments, extraEnvironment));
    if (e.ExitCode != expectedCode) return -1;
    walls.push_back(e.WallSeconds);
    if (peakMegabytes != nullptr) *peakMegabytes = std::max(*peakMegabytes, e.PeakMegabytes);
  }
  return Median(walls);
}

void BM_Version(benchmark::State& state) {
  for (auto _ : state) {
    const double wall = MedianWall({"--version"}, 0, 21);
    if (wall < 0) state.SkipWithError("kestrel --version failed");
    state.counters["median_ms"] = wall * 1e3;
  }
}
BENCHMARK(BM_Version)->Iterations(1)->Unit(benchmark::kMillisecond);

// Argument 1: with PATH empty, which leaves the mask file's PATH search out.
void BM_StartToFirstKeyWait(benchmark::State& state) {
  const std::string empty = (TheCorpus().Directory / "empty").string();
  std::vector<std::string> environment;
  if (state.range(0) == 1) environment.push_back("PATH=");
  for (auto _ : state) {
    // The script is empty: the run ends (125) at the first key test.
    const double wall = MedianWall({"--display=none", empty}, 125, 21, environment);
    if (wall < 0) state.SkipWithError("the headless run did not stop at the first key wait");
    state.counters["median_ms"] = wall * 1e3;
  }
  state.SetLabel(state.range(0) == 1 ? "PATH empty" : "PATH as it is");
}
BENCHMARK(BM_StartToFirstKeyWait)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// The whole run: start, the Reader model chosen, the file read and shown,
// both Escs. MB/s counts the file over the whole run; net_MB/s over the run
// less the same run on a file of one byte.
void BM_ReaderModelLoad(benchmark::State& state) {
  const Shape shape = Shape(state.range(0));
  const fs::path dir = TheCorpus().Directory;
  static const double baseline = MedianWall({"--display=none", ViewAndLeave, (dir / "one").string()}, 0, 11);
  for (auto _ : state) {
    const double wall = MedianWall({"--display=none", ViewAndLeave, (dir / bench_corpus::ShapeName(shape)).string()}, 0, 7);
    if (wall < 0 || baseline < 0) state.SkipWithError("the viewing run did not end with 0");
    const double megabytes = double(bench_corpus::CorpusBytes) / 1e6;
    state.counters["median_ms"] = wall * 1e3;
    state.counters["baseline_ms"] = baseline * 1e3;
    state.counters["MB/s"] = megabytes / wall;
    state.counters["net_MB/s"] = megabytes / std::max(1e-6, wall - baseline);
  }
  state.SetLabel(bench_corpus::ShapeName(shape));
}
BENCHMARK(BM_ReaderModelLoad)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MillionShortLines(benchmark::State& state) {
  const fs::path dir = TheCorpus().Directory / "lines";
  for (auto _ : state) {
    double peak = 0;
    const double wall = MedianWall({"--display=none", ViewAndLeave, dir.string()}, 0, 3, {}, &peak);
    if (wall < 0) state.SkipWithError("the viewing run did not end with 0");
    state.counters["median_ms"] = wall * 1e3;
    state.counters["peak_MB"] = peak;
    state.counters["file_MB"] = double(fs::file_size(dir / "LINES.ANS")) / 1e6;
  }
}
BENCHMARK(BM_MillionShortLines)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- waiting

// CPU seconds and context switches of every thread of a process so far.
struct Usage {
  double CpuSeconds = 0;
  double Switches = 0;
};

Usage UsageOf(pid_t pid) {
  Usage u;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = ::opendir(tasks.c_str());
  if (d == nullptr) return u;
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    const std::string task = tasks + "/" + e->d_name;
    std::ifstream schedstat(task + "/schedstat");
    double ns = 0;
    schedstat >> ns;
    u.CpuSeconds += ns / 1e9;
    std::ifstream status(task + "/status");
    std::string line;
    while (std::getline(status, line)) {
      // Each sleep ends in a voluntary switch out; a wake-up is the way back.
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) u.Switches += std::stod(line.substr(24));
    }
  }
  ::closedir(d);
  return u;
}

constexpr int SettleMs = 3000;   // start-up and the fades to red and back
constexpr int MeasureMs = 5000;

struct Share {
  double CpuPercent = 0;
  double WakeupsPerSecond = 0;
  double ServerCpuPercent = 0;  // the X server's, when it is ours
};

// pass(ms) lets ms milliseconds go by (reading a terminal, or sleeping).
template <class Pass>
Share Measure(pid_t pid, Pass pass, pid_t server = -1) {
  pass(SettleMs);
  const Usage before = UsageOf(pid), serverBefore = server > 0 ? UsageOf(server) : Usage{};
  pass(MeasureMs);
  const Usage after = UsageOf(pid), serverAfter = server > 0 ? UsageOf(server) : Usage{};
  const double seconds = MeasureMs / 1e3;
  return {100.0 * (after.CpuSeconds - before.CpuSeconds) / seconds, (after.Switches - before.Switches) / seconds,
          100.0 * (serverAfter.CpuSeconds - serverBefore.CpuSeconds) / seconds};
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void Report(benchmark::State& state, const Share& share) {
  state.counters["cpu_percent"] = share.CpuPercent;
  state.counters["wakeups_per_s"] = share.WakeupsPerSecond;
}

void BM_WaitingHeadless(benchmark::State& state) {
  const std::string empty = (TheCorpus().Directory / "empty").string();
  for (auto _ : state) {
    const Child child = Start({"--display=none", "--clock=real", "--keys=wait:" + std::to_string(SettleMs + MeasureMs + 1000), empty});
    Report(state, Measure(child.Pid, Sleep));
    if (Finish(child).ExitCode != 125) state.SkipWithError("the headless run did not end with its script");
  }
}
BENCHMARK(BM_WaitingHeadless)->Iterations(1)->Unit(benchmark::kSecond);

void BM_WaitingInATerminal(benchmark::State& state) {
  const std::string empty = (TheCorpus().Directory / "empty").string();
  for (auto _ : state) {
    testing_support::PtyProcess::Options options;
    options.Arguments = {"--display=terminal", empty};
    options.Columns = int(state.range(0));
    options.Rows = int(state.range(1));
    testing_support::PtyProcess p(options);
    if (!p.Started()) state.SkipWithError("no pseudo-terminal");
    Report(state, Measure(p.Pid(), [&p](int ms) { p.Pump(ms); }));
    p.Send("\x1b");
    if (p.Wait(10000) != 0) state.SkipWithError("the terminal run did not end with 0");
  }
}
BENCHMARK(BM_WaitingInATerminal)->Args({80, 50})->Args({80, 24})->Iterations(1)->Unit(benchmark::kSecond);

void BM_WaitingInAWindow(benchmark::State& state) {
  std::unique_ptr<monitor_test::VirtualDisplay> server;
  std::string display = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
  if (display.empty()) {
    const std::string xvfb = monitor_test::FindInPath("Xvfb");
    if (xvfb.empty()) {
      state.SkipWithError("no DISPLAY and no Xvfb");
      return;
    }
    server = std::make_unique<monitor_test::VirtualDisplay>(xvfb);
    display = server->Name();
  }
  const std::string empty = (TheCorpus().Directory / "empty").string();
  for (auto _ : state) {
    const int total = SettleMs + MeasureMs + 1000;
    const Child child = Start({"--display=window", "--keys=wait:" + std::to_string(total) + " Esc", empty},
                              {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11"});
    const Share share = Measure(child.Pid, Sleep, server ? server->Pid() : -1);
    Report(state, share);
    if (server) state.counters["server_cpu_percent"] = share.ServerCpuPercent;
    if (Finish(child).ExitCode != 0) state.SkipWithError("the window run did not end with 0");
  }
}
BENCHMARK(BM_WaitingInAWindow)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  constexpr std::string_view Option = "--write-corpus=";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.substr(0, Option.size()) == Option) {
      WriteCorpus(fs::path(std::string(arg.substr(Option.size()))));
      return 0;
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
