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

}  // namespace pc
