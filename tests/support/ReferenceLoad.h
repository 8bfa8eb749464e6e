// The loading loop's steps taken one byte at a time, as the reference that
// the loop's fast roads must agree with.
#pragma once

#include <string_view>

#include "stream/Interpreter.h"
#include "stream/LoadingLoop.h"
#include "stream/StreamReader.h"

namespace testing_support {

// Loads the file of the current drive into the target through the stepped
// loop that a paced run ships with (RunSteppedLoadingLoop), here unpaced:
// every byte through DispatchByte, the interpreter proper, with no run taken
// whole and no sequence remembered. It reads keys as the viewers do (Esc
// stops it), so a caller lets none come. For a program running on the
// machine.
inline void ReferenceLoad(AnsiTarget& target, std::string_view fileName) {
  StreamReader reader;
  OpenStream(reader, fileName, 0, ModelReader);
  RunSteppedLoadingLoop(target, reader);
  CloseStream(reader);
}

}  // namespace testing_support
