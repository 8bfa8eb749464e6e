// Capture files, as png: and screen: in a key script write them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace pc {

class Machine;

// Writes a file through `write` into a new file beside `path`, then renames
// it over `path`: a reader never sees half a file, and a failed write leaves
// what was there. Only an absent path or a regular file is replaced; a
// symbolic link, a directory, a device, a FIFO or a socket is left as it is
// and refused. "" when written, else why not.
std::string ReplaceFile(const std::string& path, const std::function<bool(std::FILE*)>& write);
std::string ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes);

// What screen: does: the cells of the text rows shown now.
std::string CaptureScreen(Machine& machine, const std::string& path);

}  // namespace pc
