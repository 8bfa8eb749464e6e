// Outside text (host paths, names, arguments) made safe to show in a terminal.
#pragma once

#include <string>
#include <string_view>

namespace pc {

// Control bytes (C0, DEL and the C1 controls), and bytes that are not UTF-8,
// as \e, \a, \xHH and the like, so that what a message quotes cannot command
// the terminal it is shown on. Printable text, UTF-8 included, and the
// backslash stay as they are; line breaks too when asked.
std::string EscapeControls(std::string_view text, bool keepLineBreaks = false);

}  // namespace pc
