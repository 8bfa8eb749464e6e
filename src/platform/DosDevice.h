// DOS over the host file system: drives as host directories, 8.3 names with
// aliases, find first/next, current directories, files.
#pragma once

#include <string>

#include "platform/Machine.h"

namespace pc {

class DosDevice {
 public:
  explicit DosDevice(const MachineConfig& config);
  ~DosDevice();

  std::string HostPathOf(const std::string& dosPath) const;
  std::string CurrentDirectory() const;  // "C:\ART"
};

}  // namespace pc
