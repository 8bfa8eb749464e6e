// Arbitrary bytes through the loading loop into the grid target, as a file
// on a drive of a booted virtual PC. Checks what the interpreter promises:
// cells only in columns 1-80, the cursor inside the window, no byte handed
// out past the file, and a loop that ends.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/Machine.h"
#include "stream/LoadingLoop.h"
#include "support/GridTarget.h"

namespace {

struct Drive {
  std::filesystem::path Directory;
  std::unique_ptr<pc::Machine> Machine;

  Drive() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrel-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    Directory = pattern;
    pc::MachineConfig config;
    config.Mounts = {{'D', Directory.string()}};
    config.StartDirectory = Directory.string();
    Machine = std::make_unique<pc::Machine>(config);
    Machine->Boot();
  }
  ~Drive() {
    Machine.reset();
    std::error_code ignored;
    std::filesystem::remove_all(Directory, ignored);
  }
};

Drive& TheDrive() {
  static Drive drive;
  return drive;
}

void Fail(const std::string& what) {
  std::fprintf(stderr, "invariant broken: %s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Drive& drive = TheDrive();
  {
    std::FILE* f = std::fopen((drive.Directory / "F.ANS").c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size != 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
  }
  // Both window heights and both viewers' clear rules, chosen by the size so
  // that the input stays plain ANSI.
  testing_support::GridTarget target(size % 2 ? 25 : 50, size % 4 >= 2);
  target.BrightBackgrounds = size % 8 >= 4;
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
  if (target.Cursor.Column < 1 || target.Cursor.Column > 80) Fail("Column left 1-80 after loading");
  if (target.Cursor.Foreground > 15 || target.Cursor.Background > 15) Fail("colour out of range");
  if (!target.BrightBackgrounds && target.Cursor.Background > 7) Fail("bright background without the setting");
  CloseStream(reader);
  return 0;
}
