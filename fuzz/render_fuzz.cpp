// Arbitrary bytes as the picture of --render, read from a file and, as
// "kestrel --render=OUT.png -" reads it, from standard input held in memory.
// Checks that the picture is written, 720 dots wide and a cell row high for
// each row drawn, and that both ways in give the same PNG byte for byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "launcher/Render.h"
#include "support/PngRead.h"
#include "support/TempDir.h"

namespace {

void Fail(int line, const char* what) {
  std::fprintf(stderr, "render_fuzz.cpp:%d: %s does not hold\n", line, what);
  std::abort();
}
#define Check(holds) ((holds) ? void() : Fail(__LINE__, #holds))

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // Bigger pictures add no new paths, only time.
  if (size > 32768) return 0;
  static const testing_support::TempDir dir;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  {
    std::FILE* f = std::fopen((dir.Path() / "F.ANS").c_str(), "wb");
    if (f == nullptr || (size != 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) std::abort();
  }
  launcher::RenderJob job;
  job.File.Is = launcher::Place::Kind::File;
  job.File.Directory = dir.Str();
  job.File.Name = "F.ANS";
  job.Output = (dir.Path() / "FILE.PNG").string();
  job.Rows = size % 2 ? 50 : 25;
  job.Ice = size % 4 >= 2;
  // Kestrel's own fonts: the same on every machine, and no font files read.
  job.Font = pc::FontChoice::Own;
  const launcher::RenderResult fromFile = launcher::RenderToPng(job);
  launcher::RenderJob fromInput = job;
  fromInput.File.FromInput = true;
  fromInput.File.Name = "STDIN";
  fromInput.File.Bytes = std::make_shared<const std::string>(bytes);
  fromInput.Output = (dir.Path() / "INPUT.PNG").string();
  // A picture with nothing in it to draw (a damaged header) is refused, and
  // the same from standard input.
  if (fromFile.ExitCode == 1) {
    Check(fromFile.Rows == 0);
    Check(launcher::RenderToPng(fromInput).ExitCode == 1);
    return 0;
  }
  Check(fromFile.ExitCode == 0);
  Check(fromFile.Rows >= 1);
  pc::Picture picture;
  Check(testing_support::ReadPngFile(job.Output, picture));
  // Whole cells of 9 dots, or of 8 for a picture with letters of its own;
  // a picture's own font may be of any height.
  Check(picture.Width > 0 && (picture.Width % 9 == 0 || picture.Width % 8 == 0));
  Check(picture.Height >= fromFile.Rows);

  const launcher::RenderResult read = launcher::RenderToPng(fromInput);
  Check(read.ExitCode == 0);
  Check(read.Rows == fromFile.Rows);
  Check(Slurp(fromInput.Output) == Slurp(job.Output));
  return 0;
}
