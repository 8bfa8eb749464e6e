// Archives as drives, through the DOS device: mounting an archive of 10,000
// entries and listing it the way the program does, next to a host directory
// of the same names; and reading 32 MB of typical art in the program's
// 64512-byte blocks from a deflated entry, a stored one and a host file;
// and the same 10 MB of art unpacked from an entry of each of PKZIP 1's
// methods (made with the tests' own encoders) against a deflated one.
//   bench_zip_drive --write-archives=DIR   writes the archives and their
//   directories (DIR/many.zip, DIR/many/, DIR/typical.zip, DIR/typical/) for
//   timing whole runs of kestrel on them.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ArtCorpus.h"
#include "platform/dos/DosDevice.h"
#include "support/LegacyZip.h"
#include "support/ZipMaker.h"

namespace {

namespace fs = std::filesystem;

constexpr int ManyEntries = 10000;

// The names of the big listing: mostly plain 8.3 names, one in ten a long
// name that needs an alias.
std::string ManyName(int i) {
  char name[48];
  if (i % 10 == 9) std::snprintf(name, sizeof name, "a long name of art number %05d.ans", i);
  else std::snprintf(name, sizeof name, "A%07d.ANS", i);
  return name;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

struct Named {
  std::string Name, Bytes;
  bool Stored = false;
};

void WriteArchive(const fs::path& path, const std::vector<Named>& entries) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("cannot make " + path.string());
  for (const Named& e : entries) {
    zip_source_t* source = zip_source_buffer(archive, e.Bytes.data(), e.Bytes.size(), 0);
    const zip_int64_t index = source ? zip_file_add(archive, e.Name.c_str(), source, 0) : -1;
    if (index < 0 || (e.Stored && zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0) != 0))
      throw std::runtime_error(std::string("cannot add to the archive: ") + zip_strerror(archive));
  }
  if (zip_close(archive) != 0) throw std::runtime_error(std::string("cannot write the archive: ") + zip_strerror(archive));
}

struct Files {
  fs::path Directory;
  Files() {
    std::string pattern = (fs::temp_directory_path() / "kestrel-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    Directory = pattern;
    Write(Directory);
  }
  ~Files() {
    std::error_code ignored;
    fs::remove_all(Directory, ignored);
  }
  static void Write(const fs::path& dir) {
    std::vector<Named> many;
    fs::create_directories(dir / "many");
    for (int i = 0; i < ManyEntries; ++i) {
      many.push_back({ManyName(i), "x"});
      WriteFile(dir / "many" / many.back().Name, "x");
    }
    WriteArchive(dir / "many.zip", many);
    const std::string art = bench_corpus::MakeCorpus(bench_corpus::Shape::Typical);
    fs::create_directories(dir / "typical");
    WriteFile(dir / "typical" / "TYPICAL.ANS", art);
    WriteArchive(dir / "typical.zip", {{"TYPICAL.ANS", art}});
    WriteArchive(dir / "stored.zip", {{"TYPICAL.ANS", art, true}});
  }
};

const Files& TheFiles() {
  static const Files files;
  return files;
}

// C: is the directory of the files; D: the archive or the directory named.
pc::MachineConfig Drives(const fs::path& d, bool archive) {
  pc::MachineConfig config;
  config.Mounts = {{'C', TheFiles().Directory.string()}};
  config.StartDirectory = TheFiles().Directory.string();
  if (archive) config.Archives = {{'D', d.string()}};
  else config.Mounts.push_back({'D', d.string()});
  config.HostPathSet = true;
  return config;
}

// The program's first listing of a directory: "*.*" for its subdirectories
// (DOS gives the files too), then each mask (here "*.ANS"); every entry
// found is stamped. The count of the mask's search.
std::size_t ListAsTheProgramDoes(pc::DosDevice& dos) {
  std::size_t found = 0;
  SearchRec rec;
  for (uint8_t e = dos.FindFirst("D:*.*", AttrDirectory, rec); e == DosOk; e = dos.FindNext(rec)) {
  }
  for (uint8_t e = dos.FindFirst("D:*.ANS", AttrAnyFile, rec); e == DosOk; e = dos.FindNext(rec)) ++found;
  return found;
}

void BM_MountArchive(benchmark::State& state) {
  const fs::path zip = TheFiles().Directory / "many.zip";
  for (auto _ : state) {
    pc::ZipMount mount = pc::MountZipFile(zip.string());
    if (!mount.Tree) state.SkipWithError(mount.Problem.c_str());
    benchmark::DoNotOptimize(mount.Tree.get());
  }
  state.counters["entries"] = ManyEntries;
}
BENCHMARK(BM_MountArchive)->Unit(benchmark::kMillisecond);

// A fresh device each time: the names are given afresh, as at a program's start.
void BM_MountAndList(benchmark::State& state) {
  const bool archive = state.range(0) == 1;
  const fs::path d = TheFiles().Directory / (archive ? "many.zip" : "many");
  for (auto _ : state) {
    pc::DosDevice dos(Drives(d, archive));
    const std::size_t found = ListAsTheProgramDoes(dos);
    if (found != std::size_t(ManyEntries)) state.SkipWithError("not every entry was listed");
  }
  state.SetLabel(archive ? "archive" : "host directory");
}
BENCHMARK(BM_MountAndList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Host memory of a mount: 0 a million flat entries ("A0000000.ANS"...),
// 1 a hundred entries of 32,000 folders each (12.8 MB) that no DOS path
// reaches. bytes_per_entry is what the mount keeps (libzip's own copy of the
// central directory and the tree), libzip_per_entry libzip's part alone.
struct Wide {
  fs::path Flat, Deep;
  Wide() {
    Flat = TheFiles().Directory / "flat.zip";
    Deep = TheFiles().Directory / "deep.zip";
    std::vector<Named> flat, deep;
    for (int i = 0; i < 1000000; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "A%07d.ANS", i);
      flat.push_back({name, "x", true});
    }
    WriteArchive(Flat, flat);
    std::string folders;
    for (int i = 0; i < 32000; ++i) folders += "a/";
    for (int i = 0; i < 100; ++i) deep.push_back({std::to_string(1000 + i) + "/" + folders + "X.ANS", "x", true});
    WriteArchive(Deep, deep);
  }
};

std::size_t HeapInUse() { return mallinfo2().uordblks + mallinfo2().hblkhd; }

void BM_MountMemory(benchmark::State& state) {
  static const Wide wide;
  const fs::path& zip = state.range(0) == 0 ? wide.Flat : wide.Deep;
  std::size_t kept = 0, byLibzip = 0, entries = 0;
  for (auto _ : state) {
    const std::size_t before = HeapInUse();
    {
      int error = 0;
      zip_t* archive = zip_open(zip.c_str(), ZIP_RDONLY, &error);
      if (archive == nullptr) state.SkipWithError("libzip cannot open it");
      byLibzip = HeapInUse() - before;
      entries = std::size_t(zip_get_num_entries(archive, 0));
      zip_discard(archive);
    }
    const std::size_t start = HeapInUse();
    pc::ZipMount mount = pc::MountZipFile(zip.string());
    if (!mount.Tree) state.SkipWithError(mount.Problem.c_str());
    kept = HeapInUse() - start;
    benchmark::DoNotOptimize(mount.Tree.get());
  }
  state.counters["entries"] = double(entries);
  state.counters["bytes_per_entry"] = double(kept) / double(entries);
  state.counters["libzip_per_entry"] = double(byLibzip) / double(entries);
  state.counters["MB_kept"] = double(kept) / 1e6;
  state.SetLabel(state.range(0) == 0 ? "a million flat entries" : "100 entries 32,000 folders deep");
}
BENCHMARK(BM_MountMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// D:\TYPICAL.ANS read to its end in 64512-byte blocks, as the viewer reads it; its size.
uint32_t ReadWhole(pc::DosDevice& dos, std::vector<char>& block, benchmark::State& state) {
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
  return size;
}

// 32 MB in 64512-byte blocks: 0 a host file, 1 a stored entry, 2 a deflated one.
void BM_ReadBlocks(benchmark::State& state) {
  const char* names[] = {"typical", "stored.zip", "typical.zip"};
  const fs::path d = TheFiles().Directory / names[state.range(0)];
  pc::DosDevice dos(Drives(d, state.range(0) != 0));
  std::vector<char> block(64512);
  uint64_t bytes = 0;
  for (auto _ : state) {
    bytes += ReadWhole(dos, block, state);
  }
  state.SetBytesProcessed(int64_t(bytes));
  const char* labels[] = {"host file", "stored entry", "deflated entry"};
  state.SetLabel(labels[state.range(0)]);
}
BENCHMARK(BM_ReadBlocks)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// 10 MB unpacked in 64512-byte blocks: 0 deflated, 1 shrunk, 2 to 5
// reduced with factors 1 to 4, 6 to 9 imploded with flags 0, 2, 4 and 6.
constexpr std::size_t LegacyBytes = 10u << 20;

struct LegacyPack {
  const char* Label;
  int Method;
  uint16_t Flags;
};
const LegacyPack LegacyPacks[] = {
    {"deflated", 8, 0},       {"shrunk", 1, 0},       {"reduced, factor 1", 2, 0},
    {"reduced, factor 2", 3, 0}, {"reduced, factor 3", 4, 0}, {"reduced, factor 4", 5, 0},
    {"imploded, 4K, 2 trees", 6, 0}, {"imploded, 8K, 2 trees", 6, 2}, {"imploded, 4K, 3 trees", 6, 4},
    {"imploded, 8K, 3 trees", 6, 6},
};

// Made the first time a method is asked for: the encoders take seconds.
const fs::path& LegacyArchive(int which) {
  static fs::path made[std::size(LegacyPacks)];
  if (!made[which].empty()) return made[which];
  static const std::string art = bench_corpus::MakeCorpus(bench_corpus::Shape::Typical, LegacyBytes);
  const LegacyPack& p = LegacyPacks[which];
  testing_support::ZipMaker maker;
  if (p.Method == 8) maker.Deflated("TYPICAL.ANS", art);
  else if (p.Method == 1) maker.Packed("TYPICAL.ANS", art, testing_support::Shrink(art), 1);
  else if (p.Method == 6) maker.Packed("TYPICAL.ANS", art, testing_support::Implode(art, p.Flags), 6, p.Flags);
  else maker.Packed("TYPICAL.ANS", art, testing_support::Reduce(art, p.Method - 1), p.Method);
  made[which] = TheFiles().Directory / ("legacy" + std::to_string(which) + ".zip");
  maker.Write(made[which]);
  return made[which];
}

void BM_UnpackMethod(benchmark::State& state) {
  const int which = int(state.range(0));
  pc::DosDevice dos(Drives(LegacyArchive(which), true));
  std::vector<char> block(64512);
  uint64_t bytes = 0;
  for (auto _ : state) {
    bytes += ReadWhole(dos, block, state);
  }
  state.SetBytesProcessed(int64_t(bytes));
  state.counters["ratio"] = double(fs::file_size(LegacyArchive(which))) / double(LegacyBytes);
  state.SetLabel(LegacyPacks[which].Label);
}
BENCHMARK(BM_UnpackMethod)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    constexpr std::string_view Option = "--write-archives=";
    if (std::string_view(argv[i]).rfind(Option, 0) == 0) {
      const fs::path dir = std::string_view(argv[i]).substr(Option.size());
      fs::create_directories(dir);
      Files::Write(dir);
      return 0;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
