// The program's modules: shared objects holding what only some runs need
// (the window, archives), so that the others start without loading the
// libraries behind them.
#pragma once

#include <string>

namespace pc {

// Opens `name` from beside the program (a build tree), else from the library
// directory it is installed with; kept open for the life of the process, as
// the code in it is. Null, with the reason in `whyNot`, when neither will do.
void* OpenModule(const std::string& name, std::string& whyNot);

// The entry `symbol` of the module `name`, opened as OpenModule opens it.
// Null when either cannot be had, with "no <what>: ..." or "the <what> has
// no entry: ..." in `whyNot`.
void* ModuleEntry(const std::string& name, const char* symbol, const std::string& what, std::string& whyNot);

}  // namespace pc
