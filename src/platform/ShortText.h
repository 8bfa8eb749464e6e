// A length-prefixed text with a declared maximum length. Assigning a longer
// text cuts it to the maximum, as a Pascal string field does. The program
// gets it through platform/Platform.h, with the rest of its run time.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

template <std::size_t Max>
struct ShortText {
  static_assert(Max > 0 && Max < 256);
  uint8_t Length = 0;
  char Chars[Max] = {};

  ShortText() = default;
  ShortText(std::string_view text) { Assign(text); }  // NOLINT: cutting copy, by design

  void Assign(std::string_view text) {
    Length = uint8_t(text.size() < Max ? text.size() : Max);
    std::memcpy(Chars, text.data(), Length);
  }
  ShortText& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }

  std::string_view View() const { return std::string_view(Chars, Length); }
  std::string Str() const { return std::string(View()); }
  bool Empty() const { return Length == 0; }

  // Plain character-code order, byte by byte; a prefix sorts first.
  friend int Compare(const ShortText& a, std::string_view b) {
    const std::size_t n = a.Length < b.size() ? a.Length : b.size();
    for (std::size_t i = 0; i < n; ++i) {
      const auto x = uint8_t(a.Chars[i]), y = uint8_t(b[i]);
      if (x != y) return x < y ? -1 : 1;
    }
    return a.Length == b.size() ? 0 : (a.Length < b.size() ? -1 : 1);
  }
  friend bool operator==(const ShortText& a, std::string_view b) { return Compare(a, b) == 0; }
};
