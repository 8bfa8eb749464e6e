// Starting Kestrel on one file: the program takes no arguments, so the
// machine is set up to do what a user would do in the file's directory.
#pragma once

#include <string>

#include "launcher/Places.h"
#include "platform/Machine.h"

namespace launcher {

// Makes the file's directory the start directory and puts in front of the
// key script `keys` the keys that select the file's entry in the list and
// open it with Enter, as the list is ordered by the program's own code. A file that
// no mask shows gets a mask list holding its name too, as a KESTREL.MSK in
// memory in front of the one the program would find. False, with the
// reason, when DOS cannot reach the file.
bool PrepareFileStart(const Place& file, pc::MachineConfig& config, std::string& keys, std::string& why);

}  // namespace launcher
