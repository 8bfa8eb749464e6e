// The sixteen-byte steps of the loading loop and the text viewer's cell
// stores, the only place that speaks SSE2. Each operation is always inline
// and the same instructions the callers wrote out before, so nothing is
// called on the hot roads. Without SSE2 nothing is declared here and
// callers take their byte-at-a-time roads (test __SSE2__ as this header does).
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>

#include "stream/ByteSource.h"

namespace simd {

// Sixteen bytes, or eight 16-bit lanes.
using Vector = __m128i;

// The byte in all sixteen places.
[[gnu::always_inline]] inline Vector Splat(uint8_t b) { return _mm_set1_epi8(char(b)); }

// Bit i set where p[i], of the sixteen from p, is ESC, 26, CR, LF or BS: the
// lowest set bit is the first byte that is not plain (IsPlain).
[[gnu::always_inline]] inline unsigned SpecialBytesIn16(const uint8_t* p) {
  using namespace ControlBytes;
  const Vector v = _mm_loadu_si128(reinterpret_cast<const Vector*>(p));
  const Vector special = _mm_or_si128(
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, Splat(Esc)), _mm_cmpeq_epi8(v, Splat(CtrlZ))),
                   _mm_or_si128(_mm_cmpeq_epi8(v, Splat(CarriageReturn)), _mm_cmpeq_epi8(v, Splat(LineFeed)))),
      _mm_cmpeq_epi8(v, Splat(Backspace)));
  return unsigned(_mm_movemask_epi8(special));
}

// Which of sixteen cells a blended store leaves as they are: cells 0-7 and
// 8-15, all ones in a cell's 16-bit lane to keep it.
struct CellsKept {
  Vector Low, High;
};

// No cell kept: the store writes all sixteen.
[[gnu::always_inline]] inline CellsKept NoCellKept() { return {_mm_setzero_si128(), _mm_setzero_si128()}; }

// The cells from n on kept: the store writes cells 0 to n-1.
[[gnu::always_inline]] inline CellsKept CellsKeptFrom(std::size_t n) {
  const Vector count = _mm_set1_epi16(short(n));
  const Vector keepLow = _mm_cmpgt_epi16(count, _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
  const Vector keepHigh = _mm_cmpgt_epi16(count, _mm_setr_epi16(8, 9, 10, 11, 12, 13, 14, 15));
  return {_mm_xor_si128(keepLow, _mm_set1_epi8(-1)), _mm_xor_si128(keepHigh, _mm_set1_epi8(-1))};
}

// The cells before n kept: the store writes cells n to 15.
[[gnu::always_inline]] inline CellsKept CellsKeptBefore(std::size_t n) {
  const Vector count = _mm_set1_epi16(short(n));
  return {_mm_cmpgt_epi16(count, _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7)),
          _mm_cmpgt_epi16(count, _mm_setr_epi16(8, 9, 10, 11, 12, 13, 14, 15))};
}

// Sixteen cells of (character, attribute) from cells on, in two stores of
// sixteen bytes: characters[0, 16) with the attributes (Splat of the
// attribute), blended with the cells that are there where kept says so.
[[gnu::always_inline]] inline void Store16CellsBlended(uint8_t* cells, const uint8_t* characters, Vector attributes,
                                                       CellsKept kept) {
  Vector* const out = reinterpret_cast<Vector*>(cells);
  const Vector chars = _mm_loadu_si128(reinterpret_cast<const Vector*>(characters));
  const Vector low = _mm_unpacklo_epi8(chars, attributes), high = _mm_unpackhi_epi8(chars, attributes);
  const Vector oldLow = _mm_loadu_si128(out), oldHigh = _mm_loadu_si128(out + 1);
  _mm_storeu_si128(out, _mm_or_si128(_mm_andnot_si128(kept.Low, low), _mm_and_si128(kept.Low, oldLow)));
  _mm_storeu_si128(out + 1, _mm_or_si128(_mm_andnot_si128(kept.High, high), _mm_and_si128(kept.High, oldHigh)));
}

// Sixteen cells written whole.
[[gnu::always_inline]] inline void Store16Cells(uint8_t* cells, const uint8_t* characters, Vector attributes) {
  Store16CellsBlended(cells, characters, attributes, NoCellKept());
}

}  // namespace simd

#endif
