// A booted virtual PC with a temporary directory as drive C:, for calling the
// browser's procedures directly, and readers of the list they build.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "browser/DirectoryList.h"
#include "browser/Masks.h"
#include "platform/Machine.h"
#include "platform/Platform.h"
#include "screen/Settings.h"
#include "support/TempDir.h"
#include "support/VirtualPc.h"

namespace browser_test {

using testing_support::TempDir;

class BootedPc : public ::testing::Test {
 protected:
  // Boots with C: = Drive, in the C: directory `start` (relative), and the
  // extra mounts and host PATH given. The shell's StartDirectory is the
  // directory the machine starts in, as start-up would set it.
  void Boot(const std::string& start = "", std::vector<std::pair<char, std::string>> more = {},
            const std::string& hostPath = "") {
    pc::MachineConfig config = testing_support::HeadlessConfig(Drive);
    for (auto& mount : more) config.Mounts.push_back(mount);
    if (!start.empty()) config.StartDirectory = (Drive.Path() / start).string();
    config.HostPath = hostPath;
    config.HostPathSet = true;
    Machine = std::make_unique<pc::Machine>(config);
    Machine->Boot();
    ASSERT_EQ(DosGetCurrentDirectory(0, StartDirectory), DosOk);
  }

  // LoadMasks, then BuildDirectoryList.
  void Build() {
    LoadMasks();
    BuildDirectoryList();
  }

  TempDir Drive;
  std::unique_ptr<pc::Machine> Machine;
};

// Names between the sentinels, in list order.
inline std::vector<std::string> ListedNames() {
  std::vector<std::string> names;
  for (const FileEntry* e = DirectoryList->Next; e->Next != nullptr; e = e->Next) names.push_back(e->Name.Str());
  return names;
}

inline std::vector<std::string> MaskTexts() {
  std::vector<std::string> masks;
  for (const MaskEntry* m = MaskList; m != nullptr; m = m->Next) masks.push_back(m->Mask.Str());
  return masks;
}

// The k-th real entry, from 1.
inline FileEntry* Nth(int k) {
  FileEntry* e = DirectoryList;
  for (int i = 0; i < k; ++i) e = e->Next;
  return e;
}

// Position of an entry, from 1 (0 for the head sentinel).
inline int PositionOf(const FileEntry* entry) {
  int k = 0;
  for (const FileEntry* e = DirectoryList; e != nullptr; e = e->Next, ++k) {
    if (e == entry) return k;
  }
  return -1;
}

struct Window {
  int Top, Selected, Bottom;
  friend bool operator==(const Window&, const Window&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Window& w) {
    return out << "{Top " << w.Top << ", Selected " << w.Selected << ", Bottom " << w.Bottom << "}";
  }
};

inline Window WindowNow() {
  return {PositionOf(ListWindow.Top), PositionOf(ListWindow.Selected), PositionOf(ListWindow.Bottom)};
}

inline void SetWindow(const Window& w) {
  ListWindow.Top = Nth(w.Top);
  ListWindow.Selected = Nth(w.Selected);
  ListWindow.Bottom = Nth(w.Bottom);
}

}  // namespace browser_test
