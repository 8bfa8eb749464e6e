// LHA, RAR and 7z drives (libarchive) beside ZIP ones: mounting an archive of
// 10,000 entries and listing it as the program does, for LHA, 7z and ZIP
// archives of the same names; and the same 10 MB of typical art unpacked in
// the program's 64512-byte blocks from an LHA entry (-lh5-, jlha's) against a
// deflated ZIP one. LHA and 7z archives are made by Debian's writers (lha of
// jlha-utils, 7zz of 7zip); a benchmark whose writer is missing says so.
//   bench_pack_drive --write-archives=DIR   writes DIR/many.{zip,lzh,7z} and
//   DIR/typical.{zip,lzh} for timing whole runs of kestrel on them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ArtCorpus.h"
#include "platform/dos/DosDevice.h"
#include "support/PackMaker.h"
#include "support/TempDir.h"
#include "support/ZipMaker.h"

namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::pair<std::string, std::string>>;

constexpr int ManyEntries = 10000;
constexpr std::size_t UnpackBytes = 10u << 20;

// Mostly plain 8.3 names, one in ten a long one that needs an alias.
Files ManyFiles() {
  Files files;
  for (int i = 0; i < ManyEntries; ++i) {
    char name[48];
    if (i % 10 == 9) std::snprintf(name, sizeof name, "a long name of art number %05d.ans", i);
    else std::snprintf(name, sizeof name, "A%07d.ANS", i);
    files.emplace_back(name, "x");
  }
  return files;
}

bool WriteZip(const fs::path& path, const Files& files) {
  testing_support::ZipMaker maker;
  for (const auto& [name, bytes] : files) maker.File(name, bytes);
  maker.Write(path);
  return true;
}

// What is made, by extension; false when its writer is missing or failed.
bool Write(const fs::path& dir, const std::string& name) {
  const bool many = name.rfind("many", 0) == 0;
  const Files files = many ? ManyFiles() : Files{{"TYPICAL.ANS", bench_corpus::MakeCorpus(bench_corpus::Shape::Typical, UnpackBytes)}};
  const fs::path path = dir / name;
  const std::string extension = path.extension().string();
  if (extension == ".zip") return WriteZip(path, files);
  if (extension == ".lzh") return testing_support::MissingWriter("lha", "jlha-utils").empty() && testing_support::MakeLha(path, files);
  if (extension == ".7z") return testing_support::MissingWriter("7zz", "7zip").empty() && testing_support::Make7z(path, files);
  return false;
}

const testing_support::TempDir& Store() {
  static const testing_support::TempDir store;
  return store;
}

// The archive of that name, made the first time it is asked for; empty when it cannot be.
fs::path Archive(const std::string& name) {
  static std::vector<std::pair<std::string, bool>> made;
  const fs::path path = Store().Path() / name;
  for (const auto& [n, ok] : made)
    if (n == name) return ok ? path : fs::path();
  const bool ok = Write(Store().Path(), name);
  made.emplace_back(name, ok);
  return ok ? path : fs::path();
}

pc::MachineConfig Drives(const fs::path& archive) {
  pc::MachineConfig config;
  config.Mounts = {{'C', Store().Str()}};
  config.StartDirectory = Store().Str();
  config.Archives = {{'D', archive.string()}};
  config.HostPathSet = true;
  return config;
}

const char* const Kinds[] = {"many.zip", "many.lzh", "many.7z"};

// A fresh device each time, listed as the program's first listing does:
// "*.*" for its folders, then the mask "*.ANS".
void BM_MountAndList(benchmark::State& state) {
  const fs::path archive = Archive(Kinds[state.range(0)]);
  state.SetLabel(Kinds[state.range(0)]);
  if (archive.empty()) {
    state.SkipWithError("its writer is not installed");
    return;
  }
  for (auto _ : state) {
    pc::DosDevice dos(Drives(archive));
    std::size_t found = 0;
    SearchRec rec;
    for (uint8_t e = dos.FindFirst("D:*.*", AttrDirectory, rec); e == DosOk; e = dos.FindNext(rec)) {
    }
    for (uint8_t e = dos.FindFirst("D:*.ANS", AttrAnyFile, rec); e == DosOk; e = dos.FindNext(rec)) ++found;
    if (found != std::size_t(ManyEntries)) state.SkipWithError("not every entry was listed");
  }
  state.counters["entries"] = ManyEntries;
}
BENCHMARK(BM_MountAndList)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

const char* const Packed[] = {"typical.zip", "typical.lzh"};

// 10 MB unpacked in the program's blocks: 0 deflated (libzip), 1 LHA (libarchive).
void BM_Unpack(benchmark::State& state) {
  const fs::path archive = Archive(Packed[state.range(0)]);
  state.SetLabel(state.range(0) == 0 ? "deflate" : "lha -lh5-");
  if (archive.empty()) {
    state.SkipWithError("its writer is not installed");
    return;
  }
  pc::DosDevice dos(Drives(archive));
  std::vector<char> block(64512);
  uint64_t bytes = 0;
  for (auto _ : state) {
    FileHandle file = 0;
    if (dos.OpenFile("D:\\TYPICAL.ANS", file) != DosOk) state.SkipWithError("cannot open");
    uint32_t size = 0;
    dos.FileSize(file, size);
    for (uint32_t done = 0; done < size;) {
      const auto n = uint16_t(std::min<uint32_t>(size - done, 64512));
      if (dos.BlockRead(file, block.data(), n) != DosOk) state.SkipWithError("read failed");
      done += n;
    }
    dos.Close(file);
    bytes += size;
  }
  state.SetBytesProcessed(int64_t(bytes));
  state.counters["ratio"] = double(fs::file_size(archive)) / double(UnpackBytes);
}
BENCHMARK(BM_Unpack)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    constexpr std::string_view Option = "--write-archives=";
    if (std::string_view(argv[i]).rfind(Option, 0) == 0) {
      const fs::path dir = std::string_view(argv[i]).substr(Option.size());
      fs::create_directories(dir);
      for (const char* name : {"many.zip", "many.lzh", "many.7z", "typical.zip", "typical.lzh"})
        if (!Write(dir, name)) std::fprintf(stderr, "bench_pack_drive: %s could not be made\n", name);
      return 0;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
