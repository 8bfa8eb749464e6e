// Art that exercises every road through the loading loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>


namespace testing_support {

// Deterministic for a seed: runs of shown bytes of every length (control
// glyphs and high bytes among them), colour lists (long digit strings,
// empty parameters, more than five), moves of every size, positions,
// save and restore, erase in line, private modes, unknown final bytes,
// lone ESCs, BS, CR, LF and the odd clear.
std::string MixedArt(uint32_t seed, std::size_t bytes);

}  // namespace testing_support
