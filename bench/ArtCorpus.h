// A deterministic stand-in for a corpus of scene art, for the loading
// benchmarks: the same bytes on every machine and every run. Four shapes:
// - Typical: 80-column rows of shades and blocks, colour changes, bold and
//   reset, cursor-forward runs, CR LF line ends;
// - PlainText: an info file, words and box lines in the default colour;
// - ColourPerCharacter: every cell has a colour change of its own;
// - LongLines: long lines that wrap at column 80, drawn with cursor moves
//   (forward, back, up, down, position, save and restore).
#pragma once

#include <cstdint>
#include <string>

namespace bench_corpus {

enum class Shape { Typical, PlainText, ColourPerCharacter, LongLines };

constexpr std::size_t CorpusBytes = 32u << 20;

inline const char* ShapeName(Shape shape) {
  switch (shape) {
    case Shape::Typical: return "typical";
    case Shape::PlainText: return "plain";
    case Shape::ColourPerCharacter: return "colours";
    case Shape::LongLines: return "moves";
  }
  return "";
}

class Lcg {
 public:
  explicit Lcg(uint32_t seed) : seed_(seed) {}
  uint32_t Next(uint32_t n) {
    seed_ = seed_ * 134775813u + 1;
    return (seed_ >> 16) % n;
  }

 private:
  uint32_t seed_;
};

inline const char Shades[] = {'\xb0', '\xb1', '\xb2', '\xdb', '\xdc', '\xdf', '\xdd', '\xde'};

inline void AppendTypicalRow(std::string& art, Lcg& r) {
  int column = 1;
  while (column < 80) {
    switch (r.Next(6)) {
      case 0:
        art += "\x1b[" + std::to_string(30 + r.Next(8)) + ";" + std::to_string(40 + r.Next(8)) + "m";
        break;
      case 1:
        art += r.Next(2) ? "\x1b[1;3" + std::to_string(r.Next(8)) + "m" : "\x1b[0m";
        break;
      case 2: {
        const int n = 1 + int(r.Next(12));
        art += "\x1b[" + std::to_string(n) + "C";
        column += n;
        break;
      }
      default: {
        const int n = 1 + int(r.Next(10));
        for (int i = 0; i < n; ++i) art += Shades[r.Next(sizeof Shades)];
        column += n;
        break;
      }
    }
  }
  art += "\r\n";
}

inline void AppendPlainRow(std::string& art, Lcg& r) {
  static const char* const Words[] = {"the",   "art",   "pack",  "release", "group", "greets", "to",
                                      "of",    "with",  "and",   "members", "colour", "for",   "by",
                                      "issue", "file",  "ansi",  "drawn",   "board",  "call",  "now"};
  switch (r.Next(10)) {
    case 0:
      art += "\r\n";  // an empty line
      return;
    case 1: {
      const int n = 20 + int(r.Next(58));
      art += "  \xda";
      for (int i = 0; i < n; ++i) art += '\xc4';
      art += "\xbf\r\n";
      return;
    }
    default:
      break;
  }
  std::size_t length = 0;
  const std::size_t limit = 30 + r.Next(48);
  art += "  ";
  while (length < limit) {
    const char* word = Words[r.Next(sizeof Words / sizeof Words[0])];
    art += word;
    art += ' ';
    length += std::char_traits<char>::length(word) + 1;
  }
  art += "\r\n";
}

inline void AppendColourPerCharacterRow(std::string& art, Lcg& r) {
  for (int column = 1; column <= 79; ++column) {
    if (r.Next(2)) {
      art += "\x1b[" + std::to_string(30 + r.Next(8)) + ";" + std::to_string(40 + r.Next(8)) + "m";
    } else {
      art += "\x1b[1;3" + std::to_string(r.Next(8)) + "m";
    }
    art += Shades[r.Next(sizeof Shades)];
  }
  art += "\r\n";
}

// One "line" of several screen rows: text runs that wrap past column 80,
// with the cursor sent forward, back, up and down and to fixed positions.
inline void AppendLongLine(std::string& art, Lcg& r) {
  const int pieces = 40 + int(r.Next(80));
  for (int p = 0; p < pieces; ++p) {
    switch (r.Next(9)) {
      case 0:
        art += "\x1b[" + std::to_string(1 + r.Next(30)) + "C";
        break;
      case 1:
        art += "\x1b[" + std::to_string(1 + r.Next(10)) + "D";
        break;
      case 2:
        art += "\x1b[" + std::to_string(1 + r.Next(3)) + (r.Next(2) ? "A" : "B");
        break;
      case 3:
        art += "\x1b[" + std::to_string(1 + r.Next(25)) + ";" + std::to_string(1 + r.Next(80)) + "H";
        break;
      case 4:
        art += r.Next(2) ? "\x1b[s" : "\x1b[u";
        break;
      case 5:
        art += "\x1b[" + std::to_string(30 + r.Next(8)) + "m";
        break;
      default: {
        const int n = 4 + int(r.Next(40));
        for (int i = 0; i < n; ++i) art += Shades[r.Next(sizeof Shades)];
        break;
      }
    }
  }
  art += "\r\n";
}

inline std::string MakeCorpus(Shape shape, std::size_t bytes = CorpusBytes) {
  std::string art;
  art.reserve(bytes + 4096);
  Lcg r(12345);
  while (art.size() < bytes) {
    switch (shape) {
      case Shape::Typical: AppendTypicalRow(art, r); break;
      case Shape::PlainText: AppendPlainRow(art, r); break;
      case Shape::ColourPerCharacter: AppendColourPerCharacterRow(art, r); break;
      case Shape::LongLines: AppendLongLine(art, r); break;
    }
  }
  art.resize(bytes);
  return art;
}

}  // namespace bench_corpus
