// The loading loop's memory of the escape sequences it has met. Art repeats
// a few sequences endlessly, so each short one is read once: its bytes from
// "[" to the final byte, eight at most, find what was made of them before,
// an effect on the cursor (m, C, D) or the parameters for the interpreter;
// the final byte is the last of those bytes. What is done with them is what
// the interpreter does.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "stream/Interpreter.h"

class SequenceMemo {
 public:
  // Two to a cache line: the effect's fields are held apart so that no
  // padding comes between them.
  struct alignas(32) Entry {
    uint64_t Key = 0;  // the sequence's bytes, "[" first; 0 for none
    uint32_t And = SequenceEffect::Keep, Or = 0;
    Parameters Params;
    int16_t ColumnDelta = 0;
    // The effect, for a final byte that has one (HasEffect); the parameters,
    // for any other.
    SequenceEffect Effect() const { return {And, Or, ColumnDelta}; }
  };

  // p: the byte after an ESC, in a block whose data ends at end. For a
  // sequence whose bytes from "[" to the final byte are the first eight or
  // fewer there, returns the byte after it and sets seen to what to do;
  // null for anything else, which the interpreter reads.
  const uint8_t* Find(const uint8_t* p, const uint8_t* end, bool brightBackgrounds, const Entry*& seen) {
    if constexpr (std::endian::native == std::endian::little) {
      if (end - p >= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        const int last = FinalAt(word);
        if (last != 0) {
          const uint64_t key = word & KeyMasks[last];
          Entry& e = entries_[(key * 0x9E3779B97F4A7C15u) >> (64 - IndexBits)];
          if (e.Key != key) Fill(e, key, p, last, brightBackgrounds);
          seen = &e;
          return p + last + 1;
        }
      }
    }
    return nullptr;
  }

 private:
  // Where the final byte is in the eight bytes after ESC: the first of
  // bytes 1-7 that is neither a digit nor ";". 0 when byte 0 is not "[" or
  // no final byte comes within the word.
  static int FinalAt(uint64_t word) {
    constexpr uint64_t Ones = 0x0101010101010101u;
    if (uint8_t(word) != '[') return 0;
    // Digits become 0-9 and ";" 11; ":" is 10 and ends a sequence.
    const uint64_t z = word ^ (Ones * '0');
    const uint64_t above11 = (((z & (Ones * 0x7F)) + Ones * (0x80 - 12)) | z) & (Ones * 0x80);
    // The lowest byte flagged is exact; a borrow only flags bytes above it.
    const uint64_t t = z ^ (Ones * 10);
    const uint64_t colon = (t - Ones) & ~t & (Ones * 0x80);
    const uint64_t finals = (above11 | colon) & ~uint64_t(0xFF);
    return finals == 0 ? 0 : std::countr_zero(finals) / 8;
  }

  // The bytes of a sequence whose final byte is at 1-7, in the word.
  static constexpr uint64_t KeyMasks[8] = {0,
                                           0xFFFF,
                                           0xFF'FFFF,
                                           0xFFFF'FFFF,
                                           0xFF'FFFF'FFFF,
                                           0xFFFF'FFFF'FFFF,
                                           0xFF'FFFF'FFFF'FFFF,
                                           ~uint64_t(0)};

  static void Fill(Entry& e, uint64_t key, const uint8_t* p, int last, bool brightBackgrounds) {
    e = Entry{};
    e.Key = key;
    uint8_t final = 0;
    ReadShortParameters(p + 1, p + last + 1, e.Params, final);
    SequenceEffect effect;
    EffectOf(final, e.Params, brightBackgrounds, effect);
    e.And = effect.And;
    e.Or = effect.Or;
    e.ColumnDelta = effect.ColumnDelta;
  }

  // Art that places the cursor anywhere meets some 2,000 short sequences;
  // at a quarter full few of them share a slot.
  static constexpr int IndexBits = 13;
  static_assert(sizeof(Entry) == 32);
  std::unique_ptr<Entry[]> entries_ = std::make_unique<Entry[]>(std::size_t(1) << IndexBits);
};
