// The loading loop's steps taken one byte at a time, as the reference that
// the loop's fast roads must agree with.
#pragma once

#include <string_view>

#include "stream/ByteSource.h"
#include "stream/Interpreter.h"
#include "stream/StreamReader.h"

namespace testing_support {

// Loads the file of the current drive into the target as the loading loop
// does when nothing paces it and no key comes, but every byte through
// DispatchByte: the interpreter proper, with no run taken whole and no
// sequence remembered. For a program running on the machine.
inline void ReferenceLoad(AnsiTarget& target, std::string_view fileName) {
  StreamReader reader;
  OpenStream(reader, fileName, 0, ModelReader);
  {
    ByteSource source(reader);
    CursorState& cursor = target.Cursor;
    while (!source.AllConsumed()) {
      uint8_t b = source.Next();
      if (b == ControlBytes::CtrlZ) break;
      b = DispatchByte(target, source, b);
      if (source.PastEnd()) break;
      if (b == ControlBytes::LineFeed || cursor.Column == LastColumn + 1) {
        cursor.Column = 1;
        target.NewLine();
      }
    }
    source.Store();
  }
  CloseStream(reader);
}

}  // namespace testing_support
