// The sixteen-byte steps against what they stand for byte by byte: the
// special bytes are exactly those that are not plain, and a blended store
// writes exactly the cells it is told to, in its place, and keeps the rest.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "stream/ByteSource.h"
#include "stream/Simd.h"

namespace stream_tests {
namespace {

#if defined(__SSE2__)

TEST(Simd, SpecialBytesAreTheBytesThatAreNotPlain) {
  for (int b = 0; b < 256; ++b) {
    for (int at = 0; at < 16; ++at) {
      std::array<uint8_t, 16> bytes;
      bytes.fill('A');
      bytes[std::size_t(at)] = uint8_t(b);
      const unsigned want = IsPlain(uint8_t(b)) ? 0u : 1u << at;
      ASSERT_EQ(simd::SpecialBytesIn16(bytes.data()), want) << "byte " << b << " at " << at;
    }
  }
  // Several at once: each its own bit.
  const std::array<uint8_t, 16> mixed = {27, 'x', 26, 13, 'y', 10, 8, 200, 0, 9, 28, 27, 12, 14, 255, 8};
  EXPECT_EQ(simd::SpecialBytesIn16(mixed.data()), 0b1000'1000'0110'1101u);
}

// A row of 48 cells, (character, attribute) each, that starts as '.' in
// attribute 1; sixteen cells stored from cell 16 with the characters
// "a".."p" in attribute 0x4E.
struct Blend {
  const char* Name;
  simd::CellsKept (*Kept)(std::size_t);
  bool (*Written)(std::size_t cell, std::size_t n);  // cell 0-15 of the store
};

TEST(Simd, ABlendedStoreWritesTheCellsItIsToldToAndKeepsTheRest) {
  const Blend blends[] = {
      {"none kept", [](std::size_t) { return simd::NoCellKept(); }, [](std::size_t, std::size_t) { return true; }},
      {"kept from n", simd::CellsKeptFrom, [](std::size_t cell, std::size_t n) { return cell < n; }},
      {"kept before n", simd::CellsKeptBefore, [](std::size_t cell, std::size_t n) { return cell >= n; }},
  };
  uint8_t characters[16];
  for (int i = 0; i < 16; ++i) characters[i] = uint8_t('a' + i);
  for (const Blend& blend : blends) {
    for (std::size_t n = 0; n <= 16; ++n) {
      SCOPED_TRACE(std::string(blend.Name) + ", n = " + std::to_string(n));
      std::array<uint8_t, 96> row;
      for (std::size_t c = 0; c < 48; ++c) row[2 * c] = '.', row[2 * c + 1] = 1;
      simd::Store16CellsBlended(row.data() + 32, characters, simd::Splat(0x4E), blend.Kept(n));
      for (std::size_t c = 0; c < 48; ++c) {
        const bool written = c >= 16 && c < 32 && blend.Written(c - 16, n);
        EXPECT_EQ(row[2 * c], written ? characters[c - 16] : '.') << "cell " << c;
        EXPECT_EQ(row[2 * c + 1], written ? 0x4E : 1) << "cell " << c;
      }
    }
  }
  // The whole store is the blend with nothing kept.
  std::array<uint8_t, 32> whole{};
  simd::Store16Cells(whole.data(), characters, simd::Splat(7));
  for (std::size_t c = 0; c < 16; ++c) {
    EXPECT_EQ(whole[2 * c], characters[c]);
    EXPECT_EQ(whole[2 * c + 1], 7);
  }
}

#endif

}  // namespace
}  // namespace stream_tests
