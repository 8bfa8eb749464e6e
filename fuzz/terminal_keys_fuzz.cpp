// Arbitrary bytes as a terminal's input, read in pieces at times the input
// chooses. Checks that the keys do not depend on how the bytes were cut when
// they came at once; that every byte is used up once its Esc waited out its
// time; and that each key is one the BIOS could give.
//
// Input: a byte of cut points (bit i: a cut after piece i), then the bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <vector>

#include "host/terminal/TerminalKeys.h"

namespace {

void Fail(int line, const char* what) {
  std::fprintf(stderr, "terminal_keys_fuzz.cpp:%d: %s does not hold\n", line, what);
  std::abort();
}
#define Check(holds) ((holds) ? void() : Fail(__LINE__, #holds))

constexpr int64_t Timeout = pc::TerminalKeyDecoder::EscTimeoutNs;

// Feeds the bytes at time now, then lets every Esc wait out its time.
std::vector<pc::TerminalKey> DrainAll(pc::TerminalKeyDecoder& decoder, int64_t now,
                                      std::vector<pc::TerminalKey>& keys) {
  // Each expiry uses up at least one byte.
  for (int rounds = 0; decoder.Deadline() != std::numeric_limits<int64_t>::max(); ++rounds) {
    Check(rounds < 100000);
    now = decoder.Deadline();
    decoder.Expire(now, keys);
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const uint8_t cuts = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  // All at once.
  pc::TerminalKeyDecoder whole;
  std::vector<pc::TerminalKey> wholeKeys;
  whole.Feed(bytes, 0, wholeKeys);
  DrainAll(whole, 0, wholeKeys);

  // A byte at a time, at the same moment: a sequence cut by the read waits
  // for its rest.
  pc::TerminalKeyDecoder single;
  std::vector<pc::TerminalKey> singleKeys;
  for (char c : bytes) single.Feed(std::string_view(&c, 1), 0, singleKeys);
  DrainAll(single, 0, singleKeys);
  Check(singleKeys == wholeKeys);

  // Cut into pieces of 1-8 bytes, each piece within the Esc's wait or past
  // it, as the cut byte says.
  pc::TerminalKeyDecoder timed;
  std::vector<pc::TerminalKey> timedKeys;
  int64_t now = 0;
  std::size_t at = 0;
  for (int piece = 0; at < bytes.size(); ++piece) {
    const std::size_t n = std::min<std::size_t>(bytes.size() - at, 1 + (piece * 3 + cuts) % 8);
    timed.Expire(now, timedKeys);
    timed.Feed(bytes.substr(at, n), now, timedKeys);
    at += n;
    now += (cuts >> (piece % 8)) & 1 ? Timeout : Timeout / 4;
  }
  DrainAll(timed, now, timedKeys);
  // Pieces that waited can only split an Esc from what followed; all at
  // once never does, so the counts may differ, but every key stays a key.
  for (const auto* list : {&wholeKeys, &timedKeys}) {
    for (const pc::TerminalKey& k : *list) {
      Check(k.Type <= pc::TerminalKey::Pan);
      if (k.Type == pc::TerminalKey::Key) Check(k.Character != 0 || k.ScanCode != 0);
    }
    Check(list->size() <= bytes.size());
  }
  return 0;
}
