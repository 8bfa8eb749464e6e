// An entry of one of PKZIP 1's methods, which libzip does not unpack: its
// compressed bytes as libzip gives them raw, through our own decoders.
#pragma once

#include <zip.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/dos/DosTree.h"

namespace pc {

// Shrunk (1), reduced (2 to 5) or imploded (6).
inline bool IsLegacyMethod(int32_t method) { return method >= 1 && method <= 6; }

// DosOk with the entry opened, or its DOS error and why.
uint8_t OpenLegacyEntry(std::shared_ptr<zip_t> archive, zip_uint64_t index, std::unique_ptr<DosFileSource>& file,
                        std::string& why);

}  // namespace pc
