// An archive from the fuzzer's bytes (ZIP, or LHA, RAR or 7z through
// libarchive), mounted as drive D: and walked the way
// the program walks a drive: each folder entered and listed, each file
// opened, sized and read in blocks of at most 64512 bytes, the first lines of
// a few read as text, everything closed. Checks what DOS promises: each
// name shown is a valid 8.3 name, once in its folder, and opens what it
// showed; sizes hold; failures are DOS errors, never anything worse. An
// archive inside is a folder, and is walked as one. The archive is mounted
// twice, from memory and from a file by its path as the program mounts it:
// both drives must show and read the same. A small file read whole is read
// again after a seek back and one from its end.
// The same bytes also go straight into one of PKZIP 1's decoders, as its
// compressed stream after a first byte that picks the method: read in
// pieces of changing sizes, it gives what it gives read byte by byte.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "platform/dos/DosDevice.h"
#include "platform/dos/DosNames.h"
#include "platform/dos/zip/BitInput.h"
#include "platform/dos/zip/Explode.h"
#include "platform/dos/zip/Unreduce.h"
#include "platform/dos/zip/Unshrink.h"
#include "support/TempDir.h"

namespace {

void Fail(int line, const char* what) {
  std::fprintf(stderr, "zip_fuzz.cpp:%d: %s does not hold\n", line, what);
  std::abort();
}
#define Check(holds) ((holds) ? void() : Fail(__LINE__, #holds))

// Bounds on one input's work: an archive of a few kilobytes may claim
// gigabytes, and deflate unpacks a thousand times what it is given.
constexpr std::size_t ReadBudget = 8u << 20;
constexpr int MaxDepth = 12;

bool ReadError(uint8_t e) {
  return e == pc::DosAccessDenied || e == pc::DosDataError || e == pc::DosReadFault || e == pc::DosReadPastEnd;
}

struct Walker {
  pc::DosDevice& Dos;
  std::size_t Budget = ReadBudget;
  int TextFiles = 0;
  std::string Seen;  // what the walk met, to compare the two mounts

  void Note(const std::string& what, uint32_t n) { Seen += what + ' ' + std::to_string(n) + '\n'; }

  void ReadFile(const std::string& name, uint32_t listedSize) {
    FileHandle file = 0;
    const uint8_t opened = Dos.OpenFile(name, file);
    Note("open " + name, opened);
    if (opened != DosOk) {
      Check(ReadError(opened));
      return;
    }
    uint32_t size = 0;
    Check(Dos.FileSize(file, size) == DosOk);
    Check(size == listedSize);
    std::vector<char> block(64512);
    std::string whole;  // a small file's bytes, for the seeks below
    bool readAll = true;
    for (uint32_t done = 0; done < size && Budget > 0;) {
      const auto n = uint16_t(std::min<std::size_t>({size - done, block.size(), Budget}));
      const uint8_t e = Dos.BlockRead(file, block.data(), n);
      Note("read", e);
      if (e != DosOk) {
        Check(ReadError(e));
        readAll = false;
        break;
      }
      if (size <= 65536) whole.append(block.data(), n);
      uint32_t sum = 0;
      for (uint16_t i = 0; i < n; ++i) sum = sum * 31 + uint8_t(block[i]);
      Note("bytes", sum);
      done += n;
      Budget -= n;
    }
    // Back and forth, as the SAUCE reader and the viewers seek: a step back
    // unpacks the entry again, and must give the bytes read before.
    if (readAll && whole.size() == size && size > 0) {
      for (const auto& [offset, origin] : {std::pair{int32_t(size / 3), SeekOrigin::Start},
                                           std::pair{-int32_t(std::min<uint32_t>(size, 16)), SeekOrigin::End}}) {
        uint32_t at = 0;
        const uint8_t e = Dos.Seek(file, offset, origin, at);
        Note("seek", e);
        if (e != DosOk) {
          Check(ReadError(e));
          continue;
        }
        Check(at == (origin == SeekOrigin::Start ? uint32_t(offset) : size + offset));
        const auto n = uint16_t(std::min<uint32_t>(size - at, 64));
        const uint8_t r = Dos.BlockRead(file, block.data(), n);
        Note("read back", r);
        if (r == DosOk) Check(std::string(block.data(), n) == whole.substr(at, n));
        else Check(ReadError(r));
      }
    }
    Check(Dos.Close(file) == DosOk);
    if (size > 65536 || TextFiles++ >= 4) return;
    // As the mask file is read: a few lines' first characters.
    Check(Dos.OpenText(name, file) == DosOk);
    for (int line = 0; line < 8; ++line) {
      bool eof = false;
      uint8_t e = Dos.TextEof(file, eof);
      if (e != DosOk || eof) {
        Check(e == DosOk || ReadError(e));
        break;
      }
      std::string text;
      e = Dos.TextRead(file, 12, text);
      if (e == DosOk) e = Dos.TextSkipLine(file);
      if (e != DosOk) {
        Check(ReadError(e));
        break;
      }
      Check(text.size() <= 12);
    }
    Check(Dos.Close(file) == DosOk);
  }

  void Walk(const std::string& dir, int depth) {
    Note("enter " + dir, 0);
    if (Dos.ChangeDirectory(dir) != DosOk) return;  // deeper than DOS's 255 characters
    std::string cwd;
    Check(Dos.GetCurrentDirectory(0, cwd) == DosOk && cwd == dir);
    std::vector<std::pair<std::string, SearchRec>> found;
    std::set<std::string> names;
    SearchRec rec;
    for (uint8_t e = Dos.FindFirst("*.*", AttrAnyFile, rec); e == DosOk; e = Dos.FindNext(rec)) {
      Check(names.insert(rec.Name).second);
      if (rec.Name != "." && rec.Name != "..") Check(pc::NormalDosName(rec.Name) == rec.Name);
      found.emplace_back(rec.Name, rec);
      Note("found " + rec.Name, uint32_t(rec.Attr) << 24 ^ rec.Size);
    }
    Check(depth == 0 ? !names.count("..") : names.count("..") == 1);
    const std::string prefix = dir.back() == '\\' ? dir : dir + "\\";
    for (const auto& [name, r] : found) {
      if (name == "." || name == "..") continue;
      if (r.Attr & AttrDirectory) {
        Check(r.Size == 0);
        if (depth < MaxDepth) Walk(prefix + name, depth + 1);
      } else {
        Check((r.Attr & AttrReadOnly) != 0);
        ReadFile(prefix + name, r.Size);
      }
    }
  }
};

// A stream in memory, given a few bytes at a time as an archive would.
struct MemoryBytes : pc::CompressedBytes {
  const uint8_t* At;
  std::size_t Left;
  long Fill(uint8_t* into, std::size_t count) override {
    const std::size_t n = std::min({count, Left, std::size_t(1000)});
    std::copy(At, At + n, into);
    At += n;
    Left -= n;
    return long(n);
  }
};

constexpr std::size_t DecodeBudget = 256u << 10;

// What the decoder picked by `selector` gives of the stream, read in pieces
// of the sizes given in turn, up to the first that fails.
std::string Decode(uint8_t selector, const uint8_t* data, std::size_t size, const std::vector<std::size_t>& pieces) {
  MemoryBytes bytes;
  bytes.At = data;
  bytes.Left = size;
  pc::BitInput in(bytes);
  const int method = 1 + (selector & 7) % 6;
  const auto flags = uint16_t((selector >> 3) & 6);
  std::string out;
  std::vector<uint8_t> piece(65536);
  auto run = [&](auto& decoder) {
    for (std::size_t i = 0; out.size() < DecodeBudget; ++i) {
      const std::size_t n = std::min(pieces[i % pieces.size()], DecodeBudget - out.size());
      if (!decoder.Read(piece.data(), n)) break;
      out.append(reinterpret_cast<const char*>(piece.data()), n);
    }
  };
  if (method == 1) {
    auto d = std::make_unique<pc::Unshrink>(in);
    run(*d);
  } else if (method == 6) {
    auto d = std::make_unique<pc::Explode>(in, flags);
    run(*d);
  } else {
    auto d = std::make_unique<pc::Unreduce>(in, method - 1);
    run(*d);
  }
  return out;
}

void FeedDecoders(const uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const std::string pieces = Decode(data[0], data + 1, size - 1, {1, 300, 4096, 7, 65536, 2});
  const std::string bytes = Decode(data[0], data + 1, size - 1, {1});
  Check(bytes.size() >= pieces.size());
  Check(bytes.compare(0, pieces.size(), pieces) == 0);
}

// The walk of an archive mounted as drive D:, or why it is none.
std::string WalkMount(pc::ArchiveMount mount) {
  // C: is an empty host directory of the run's own: nothing of the host is
  // within reach, and a path that left the archive would find nothing there.
  static const testing_support::TempDir empty;
  if (!mount.Tree) {
    Check(!mount.Problem.empty());
    return "none: " + mount.Problem;
  }
  pc::MachineConfig config;
  config.Mounts = {{'C', empty.Str()}};
  config.StartDirectory = empty.Str();
  config.HostPathSet = true;
  pc::DosDevice dos(config);
  dos.Mount('D', std::move(mount.Tree));
  Walker walker{dos, ReadBudget, 0, {}};
  walker.Walk("D:\\", 0);
  Check(dos.OpenFiles() == 0);
  Check(dos.HostPathOf("D:\\") == "");
  return walker.Seen + "left out " + std::to_string(mount.UnsafeNames);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const testing_support::TempDir files;
  FeedDecoders(data, size);
  // By its first bytes: ZIP to libzip, LHA, RAR and 7z to libarchive.
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string fromMemory = WalkMount(pc::MountArchiveBytes(bytes, "fuzz"));
  const std::string path = (files.Path() / "PACK.ZIP").string();
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || (size != 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) std::abort();
  }
  const std::string fromFile = WalkMount(pc::MountArchiveFile(path));
  if (fromFile != fromMemory) {
    std::fprintf(stderr, "from memory:\n%s\nfrom the file:\n%s\n", fromMemory.c_str(), fromFile.c_str());
    Fail(__LINE__, "the same walk of both mounts");
  }
  return 0;
}
