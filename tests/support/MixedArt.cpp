/*
 * Builds pseudo-random terminal art for a seed by appending weighted random pieces until enough
 * bytes are there. MixedArt makes one generator and passes it by reference to AppendSequence and
 * Number, so each draw moves the same state on. Adding or reordering a draw therefore shifts the
 * art that follows for an unchanged seed.
 */
#include "support/MixedArt.h"

namespace testing_support {

namespace {

class Lcg {
 public:
  explicit Lcg(uint32_t seed) : seed_(seed) {}
  // Gives 0 to n - 1, so n must not be zero. The state wraps modulo 2^32 and its low eight bits,
  // which repeat quickly, are dropped. From seed 0 the second state is 134775814, and Next(20)
  // gives 526468 % 20 = 8.
  uint32_t Next(uint32_t n) {
    seed_ = seed_ * 134775813u + 1;
    return (seed_ >> 8) % n;
  }

 private:
  uint32_t seed_;
};

std::string Number(Lcg& r) {
  switch (r.Next(8)) {
    case 0: return "";
    case 1: return std::to_string(r.Next(100000));           // past 16 bits
    case 2: return "000000000000" + std::to_string(r.Next(9));  // more than nine digits, small value
    case 3: return std::to_string(3000000000u + r.Next(1000));  // 2^31 or more
    default: return std::to_string(r.Next(100));
  }
}

void AppendSequence(std::string& art, Lcg& r) {
  // Repeated letters act as weights: m takes 5 of the 23 places.
  static const char Finals[] = "mmmmmCCDDABHHsuKf?=zG@~";
  const char final = Finals[r.Next(sizeof Finals - 1)];
  art += "\x1b[";
  if (final == '?' || final == '=') {
    art += final;
    art += std::to_string(r.Next(30));
    art += r.Next(2) ? 'h' : 'l';
    return;
  }
  if (final == 'm') {
    static const int Sgr[] = {0, 1, 5, 7, 8, 30, 31, 32, 33, 34, 35, 36, 37, 40, 41, 42, 43, 44, 45, 46, 47, 2, 39, 49};
    const uint32_t count = r.Next(8);
    // A leading semicolon makes the first parameter empty; a count of 0 without it leaves a bare
    // ESC [ m.
    if (r.Next(10) == 0) art += ';';
    for (uint32_t i = 0; i < count; ++i) {
      if (i != 0) art += ';';
      art += r.Next(12) == 0 ? Number(r) : std::to_string(Sgr[r.Next(sizeof Sgr / sizeof Sgr[0])]);
    }
  } else if (final == 'H') {
    if (r.Next(4) != 0) art += std::to_string(r.Next(60));
    if (r.Next(3) != 0) art += ";" + std::to_string(r.Next(100));
  } else if (final == 'C' || final == 'D') {
    static const int Moves[] = {0, 1, 2, 5, 10, 40, 78, 79, 80, 81, 300};
    if (r.Next(6) != 0) art += r.Next(10) == 0 ? Number(r) : std::to_string(Moves[r.Next(11)]);
  } else if (r.Next(2) != 0) {
    art += Number(r);
  }
  art += final;
}

}  // namespace

std::string MixedArt(uint32_t seed, std::size_t bytes) {
  Lcg r(seed);
  std::string art;
  while (art.size() < bytes) {
    switch (r.Next(20)) {
      case 0: art += "\r\n"; break;
      case 1: art += '\n'; break;
      case 2: art += '\r'; break;
      case 3: art += '\b'; break;
      case 4:  // a lone ESC before a shown byte, a control byte or another ESC
        art += '\x1b';
        art += "x\n\x1b\x1a\x01 "[r.Next(6)];
        break;
      case 5:
        // Kept to about one piece in 800, since a clear throws away the picture built so far.
        if (r.Next(40) == 0) art += "\x1b[2J";
        break;
      case 6: case 7: case 8: case 9: case 10: case 11: case 12: AppendSequence(art, r); break;
      default: {
        // Lengths around the column that ends a row, and the sixteen of a step.
        static const uint32_t Lengths[] = {1, 1, 1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 64, 79, 80, 81, 200};
        const uint32_t length = Lengths[r.Next(sizeof Lengths / sizeof Lengths[0])];
        for (uint32_t i = 0; i < length; ++i) {
          // The space after \xdf ends that escape; without it, abc would be read as further hex
          // digits.
          static const char Shown[] = "\xb0\xb1\xb2\xdb\xdc\xdf abc\x01\x07\x09\x0b\x0c\x19\x1c\x7f\xff";
          art += Shown[r.Next(sizeof Shown - 1)];
        }
        break;
      }
    }
  }
  // The last piece may overshoot, so the cut can fall inside an escape sequence.
  art.resize(bytes);
  return art;
}

}  // namespace testing_support
