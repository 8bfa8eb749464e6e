// Reading text screens (screen: captures) of the main screen and the viewer.
#pragma once

#include <cstdint>
#include <string>

namespace launcher_test {

// Row of an 80-column text screen (from 0), trailing blanks cut.
inline std::string Row(const std::string& screen, int row) {
  std::string text;
  for (int c = 0; c < 80 && std::size_t((row * 80 + c) * 2) < screen.size(); ++c)
    text += screen[std::size_t((row * 80 + c) * 2)];
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The name column of a row of the main screen's list (rows from 0).
inline std::string Entry(const std::string& screen, int row) {
  std::string name;
  for (int c = 2; c < 15 && std::size_t((row * 80 + c) * 2) < screen.size(); ++c)
    name += screen[std::size_t((row * 80 + c) * 2)];
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

// The name on the list's cyan bar.
inline std::string Selected(const std::string& screen) {
  for (int row = 29; row < 48 && std::size_t((row * 80 + 2) * 2) < screen.size(); ++row)
    if ((uint8_t(screen[std::size_t((row * 80 + 1) * 2 + 1)]) >> 4) == 3) return Entry(screen, row);
  return "(nothing selected)";
}

}  // namespace launcher_test
