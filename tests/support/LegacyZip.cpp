/*
 * Compresses byte strings by three old ZIP methods, returning the bare compressed data without
 * archive headers. Shrink takes the input in one pass through a Shrinker, which keeps its code
 * table in step with a decoder's. Reduce and Implode first have Matches cut the input into
 * literals and copies, then count over the result before they write it, as the follower sets or
 * trees precede the data they describe. Bits go out through a BitWriter, and figures about the
 * stream go into the caller's stats if given.
 */
#include "support/LegacyZip.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <queue>
#include <stdexcept>
#include <unordered_map>

namespace testing_support {

// Takes the bits of value from the lowest up and stores a byte once eight are gathered, so count_
// is 0 to 7 between calls. Put(5, 3) on an empty writer leaves pending_ at binary 101 and count_
// at 3.
void BitWriter::Put(uint32_t value, int bits) {
  for (int i = 0; i < bits; ++i) {
    pending_ |= ((value >> i) & 1u) << count_;
    if (++count_ == 8) {
      bytes_.push_back(char(pending_));
      pending_ = 0;
      count_ = 0;
    }
  }
}

// Works on a copy: the unfinished byte stays pending and more bits can still follow.
std::string BitWriter::Bytes() const {
  std::string bytes = bytes_;
  if (count_ > 0) bytes.push_back(char(pending_));
  return bytes;
}

namespace {

// ---- Shrink ----------------------------------------------------------------

class Shrinker {
 public:
  explicit Shrinker(ShrinkStats& stats) : stats_(stats) {
    // 256 leads the width and clear commands and is never an entry. It stays unmarked here, but
    // the searches for free codes and for leaves start at 257.
    for (int c = 0; c < Codes; ++c) used_[c] = c < 256;
  }

  // w is the code of the string matched so far, -1 before the first byte. For 'aaa' the second
  // byte sends 97 and makes 257 for 'aa', the third leads w to 257, and that goes out after the
  // loop. An empty input gives an empty stream.
  std::string Run(const std::string& in) {
    int w = -1;
    for (const char ch : in) {
      const auto c = uint8_t(ch);
      if (w < 0) {
        w = c;
        continue;
      }
      const auto found = child_.find(Key(w, c));
      if (found != child_.end()) {
        w = found->second;
        continue;
      }
      Send(w);
      // The entry the decoder makes when the next code comes. A full table
      // is cleared first, the code just sent with the other leaves if it is
      // one: the new entry then hangs from a freed code, as it does in the
      // decoder, and takes its place if it is the lowest.
      if (free_ == Codes) {
        if (w > 256 && children_[w] == 0) ++stats_.LastCleared;
        Put(256);
        Put(2);
        ClearLeaves();
        ++stats_.Clears;
      }
      if (free_ < Codes) {
        prefix_[free_] = w;
        suffix_[free_] = c;
        used_[free_] = true;
        ++children_[w];
        child_[Key(w, c)] = free_;
        newest_ = free_;
        // free_ is the lowest free code, and codes are freed only in ClearLeaves, so looking
        // upwards from here misses none.
        FindFree(free_ + 1);
      }
      w = c;
    }
    if (w >= 0) Send(w);
    stats_.Width = width_;
    return out_.Bytes();
  }

 private:
  static constexpr int Codes = 8192;
  // Codes stay below 8192, so prefix and byte fit side by side in 21 bits and no two pairs share a
  // key.
  static uint32_t Key(int prefix, uint8_t c) { return uint32_t(prefix) << 8 | c; }

  void Put(int code) { out_.Put(uint32_t(code), width_); }
  // Widens only when the code at hand needs it: the first code of 512 or more puts 256 and 1 at 9
  // bits, then itself at 10. The width never goes down, even after a clear, and 8191 fits in 13
  // bits.
  void Send(int code) {
    while (code >= (1 << width_)) {
      Put(256);
      Put(1);
      ++width_;
    }
    // Run sets newest_ after sending a code, and it is dropped below, so an entry counts here only
    // if it is the very next code sent.
    if (code == newest_) ++stats_.NewestCodes;
    newest_ = -1;
    Put(code);
  }
  void ClearLeaves() {
    // The leaves of the table as it stands: none freed here makes another.
    std::vector<int> leaves;
    for (int c = 257; c < Codes; ++c)
      if (used_[c] && children_[c] == 0) leaves.push_back(c);
    for (const int c : leaves) {
      used_[c] = false;
      --children_[prefix_[c]];
      // Without this Run would still find the string and send a code that has been freed.
      child_.erase(Key(prefix_[c], suffix_[c]));
    }
    FindFree(257);
  }
  void FindFree(int from) {
    free_ = from;
    while (free_ < Codes && used_[free_]) ++free_;
  }

  ShrinkStats& stats_;
  BitWriter out_;
  int width_ = 9;
  int free_ = 257;
  int newest_ = -1;  // the entry made since the last code was sent
  std::array<int, Codes> prefix_{}, children_{};
  std::array<uint8_t, Codes> suffix_{};
  std::array<bool, Codes> used_{};
  std::unordered_map<uint32_t, int> child_;
};

// ---- Matches for reduce and implode ------------------------------------------

struct Token {
  int Length = 0;  // 0 for a literal
  int Distance = 0;
  uint8_t Literal = 0;
};

// Greedy matching over a window, by chains of positions of the same three
// bytes. `usable` can turn a match down (reduce cannot say every one).
std::vector<Token> Matches(const std::string& in, int window, int shortest, int longest,
                           const std::function<bool(int, int)>& usable) {
  std::vector<Token> tokens;
  std::unordered_map<uint32_t, int> head;
  std::vector<int> previous(in.size(), -1);
  auto hash = [&](std::size_t i) {
    return uint32_t(uint8_t(in[i])) | uint32_t(uint8_t(in[i + 1])) << 8 | uint32_t(uint8_t(in[i + 2])) << 16;
  };
  auto insert = [&](std::size_t i) {
    // The last two positions have no three bytes to make a key of.
    if (i + 2 >= in.size()) return;
    const auto found = head.find(hash(i));
    previous[i] = found == head.end() ? -1 : found->second;
    head[hash(i)] = int(i);
  };
  std::size_t i = 0;
  while (i < in.size()) {
    int best = 0, bestDistance = 0;
    if (i + 2 < in.size()) {
      const auto found = head.find(hash(i));
      int tries = 48;
      // The chain runs from the newest position back, so the first distance beyond the window ends
      // the search, and of equally long matches the nearest wins. A match may run on into the
      // bytes it produces: 'aaaa' becomes a literal and a copy of length 3 at distance 1.
      for (int at = found == head.end() ? -1 : found->second; at >= 0 && tries-- > 0; at = previous[std::size_t(at)]) {
        const int distance = int(i) - at;
        if (distance > window) break;
        int n = 0;
        while (n < longest && i + std::size_t(n) < in.size() && in[std::size_t(at + n)] == in[i + std::size_t(n)]) ++n;
        // Candidates share three bytes already, so even a shortest of 2 yields no two-byte copies.
        if (n > best && n >= shortest && usable(n, distance)) {
          best = n;
          bestDistance = distance;
        }
      }
    }
    if (best >= shortest) {
      tokens.push_back({best, bestDistance, 0});
      // The positions inside the copy are entered too, so that later matches can start there.
      for (int k = 0; k < best; ++k) insert(i + std::size_t(k));
      i += std::size_t(best);
    } else {
      tokens.push_back({0, 0, uint8_t(in[i])});
      insert(i);
      ++i;
    }
  }
  return tokens;
}

// ---- Reduce ----------------------------------------------------------------

constexpr uint8_t Dle = 144;

// The bits for an index into a set of n, 0 to 32: enough for n - 1, but at least one if the set is
// not empty. Sets of 1 or 2 take 1 bit, 5 to 8 take 3, 17 to 32 take 5.
int IndexBitsOf(int n) {
  static const int bits[33] = {0, 1, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4,
                               5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
  return bits[n];
}

// ---- Implode ---------------------------------------------------------------

// Code lengths for the counts, every symbol given one, none longer than 16.
std::vector<int> CodeLengths(std::vector<uint64_t> counts) {
  // Huffman's method: the two lightest nodes are joined until one is left, and a symbol's length
  // is its number of steps up to that root. It needs at least two symbols, as a lone one would get
  // length 0.
  for (;;) {
    for (uint64_t& c : counts) c += 1;
    using Node = std::pair<uint64_t, int>;
    std::priority_queue<Node, std::vector<Node>, std::greater<Node>> queue;
    // n symbols and their n - 1 joined nodes fit in 2n places; the root keeps -1.
    std::vector<int> parent(counts.size() * 2, -1);
    for (std::size_t s = 0; s < counts.size(); ++s) queue.push({counts[s], int(s)});
    int next = int(counts.size());
    while (queue.size() > 1) {
      const Node a = queue.top();
      queue.pop();
      const Node b = queue.top();
      queue.pop();
      parent[std::size_t(a.second)] = parent[std::size_t(b.second)] = next;
      queue.push({a.first + b.first, next++});
    }
    std::vector<int> lengths(counts.size());
    int longest = 0;
    for (std::size_t s = 0; s < counts.size(); ++s) {
      for (int at = int(s); parent[std::size_t(at)] >= 0; at = parent[std::size_t(at)]) ++lengths[s];
      longest = std::max(longest, lengths[s]);
    }
    if (longest <= 16) return lengths;
    // Halving flattens the counts for the next try: 1000 and 0, weighed as 1001 and 1, come back
    // as 501 and 1.
    for (uint64_t& c : counts) c /= 2;
  }
}

// The codes, as the format builds them from the lengths: sorted by length
// (ties in the symbols' order), given from the end of that order upwards.
std::vector<uint32_t> ShannonFanoCodes(const std::vector<int>& lengths) {
  std::vector<int> sorted(lengths.size());
  for (std::size_t s = 0; s < sorted.size(); ++s) sorted[s] = int(s);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&](int a, int b) { return lengths[std::size_t(a)] < lengths[std::size_t(b)]; });
  std::vector<uint32_t> codes(lengths.size());
  uint32_t code = 0, increment = 0;
  int lastLength = 0;
  // Goes from the longest code to the shortest, each aligned to bit 15; increment is the room that
  // the code before takes up. Lengths 1, 2, 2 give the last symbol 0000h, the middle one 4000h and
  // the first 8000h, which are the codes 00, 01 and 1.
  for (int i = int(sorted.size()) - 1; i >= 0; --i) {
    const int s = sorted[std::size_t(i)];
    code += increment;
    if (lengths[std::size_t(s)] != lastLength) {
      lastLength = lengths[std::size_t(s)];
      increment = 1u << (16 - lastLength);
    }
    codes[std::size_t(s)] = code;
  }
  return codes;
}

struct CodeWriter {
  std::vector<int> Lengths;
  std::vector<uint32_t> Codes;

  // Codes is built from the member Lengths, as the argument has been moved from by then. This
  // relies on Lengths being declared first.
  explicit CodeWriter(std::vector<int> lengths) : Lengths(std::move(lengths)), Codes(ShannonFanoCodes(Lengths)) {}
  void Put(BitWriter& out, int symbol) const {
    // The code's highest bit goes first.
    const uint32_t code = Codes[std::size_t(symbol)];
    for (int b = 0; b < Lengths[std::size_t(symbol)]; ++b) out.Put((code >> (15 - b)) & 1u, 1);
  }
};

}  // namespace

// The counters are added to, not reset, so a struct passed twice holds the sum; only Width is
// overwritten.
std::string Shrink(const std::string& bytes, ShrinkStats* stats) {
  ShrinkStats ignored;
  return Shrinker(stats ? *stats : ignored).Run(bytes);
}

std::string Reduce(const std::string& bytes, int factor, bool followers, ReduceStats* stats) {
  if (factor < 1 || factor > 4) throw std::invalid_argument("reduce: factor 1 to 4");
  ReduceStats ignored;
  ReduceStats& st = stats ? *stats : ignored;
  const int lengthBits = 8 - factor;
  // Length and distance share a byte. Factor 4 leaves 4 bits for the length, so escape is 15, and
  // d >> 8 is at most 15 in the window of 4096. Factor 1 leaves 7 bits, with escape 127 and a
  // window of 512.
  const int escape = (1 << lengthBits) - 1;  // a length that takes another byte
  const int window = 256 << factor;
  // A copy of three bytes from at most 256 back would be DLE 0, a DLE.
  const auto usable = [](int length, int distance) { return length > 3 || distance > 256; };
  std::string runs;
  for (const Token& t : Matches(bytes, window, 3, escape + 255 + 3, usable)) {
    if (t.Length == 0) {
      runs.push_back(char(t.Literal));
      if (t.Literal == Dle) runs.push_back('\0');
      continue;
    }
    const int d = t.Distance - 1;
    const int length = t.Length - 3;
    // At factor 4 a copy of 30 has length 27: code 15, then a further byte of 12. A length equal
    // to escape takes the further byte too, as 0.
    const int code = std::min(length, escape);
    runs.push_back(char(Dle));
    runs.push_back(char((d >> 8) << lengthBits | code));
    if (code == escape) {
      runs.push_back(char(length - escape));
      ++st.LongCopies;
    }
    runs.push_back(char(d & 255));
    ++st.Copies;
    st.Farthest = std::max(st.Farthest, t.Distance);
  }

  // Each byte's set: what followed it at least twice, the most often first.
  std::vector<std::vector<uint8_t>> sets(256);
  if (followers) {
    std::vector<std::map<uint8_t, int>> after(256);
    uint8_t last = 0;
    // Counted over runs and not over the input, as these are the bytes that the sets encode.
    for (const char c : runs) {
      ++after[last][uint8_t(c)];
      last = uint8_t(c);
    }
    for (int j = 0; j < 256; ++j) {
      std::vector<std::pair<int, uint8_t>> seen;
      for (const auto& [c, n] : after[std::size_t(j)])
        if (n >= 2) seen.push_back({-n, c});
      // The negated counts put the most frequent first; equal counts go by byte value.
      std::sort(seen.begin(), seen.end());
      for (std::size_t k = 0; k < seen.size() && k < 32; ++k) sets[std::size_t(j)].push_back(seen[k].second);
      if (!sets[std::size_t(j)].empty()) ++st.Sets;
      st.LargestSet = std::max(st.LargestSet, int(sets[std::size_t(j)].size()));
    }
  }
  BitWriter out;
  // The sets go out from byte 255 down, and six bits hold the largest size, 32. Without followers
  // this is 192 zero bytes.
  for (int j = 255; j >= 0; --j) {
    out.Put(uint32_t(sets[std::size_t(j)].size()), 6);
    for (const uint8_t c : sets[std::size_t(j)]) out.Put(c, 8);
  }
  uint8_t last = 0;
  for (const char ch : runs) {
    const auto c = uint8_t(ch);
    const std::vector<uint8_t>& set = sets[last];
    // After a byte with an empty set there is no flag bit. Otherwise 1 leads a plain byte and 0 an
    // index: with a set of 4, a hit costs 3 bits and a miss 9.
    if (set.empty()) {
      out.Put(c, 8);
    } else {
      const auto at = std::find(set.begin(), set.end(), c);
      if (at == set.end()) {
        out.Put(1, 1);
        out.Put(c, 8);
      } else {
        out.Put(0, 1);
        out.Put(uint32_t(at - set.begin()), IndexBitsOf(int(set.size())));
      }
    }
    last = c;
  }
  return out.Bytes();
}

std::string ImplodeTree(const std::vector<int>& lengths) {
  std::string runs;
  for (std::size_t i = 0; i < lengths.size();) {
    std::size_t n = 1;
    while (n < 16 && i + n < lengths.size() && lengths[i + n] == lengths[i]) ++n;
    // The high four bits hold the run less one, the low four the length less one. 64 lengths of 6
    // become F5h four times, led by 03h for four runs.
    runs.push_back(char((n - 1) << 4 | std::size_t(lengths[i] - 1)));
    i += n;
  }
  return std::string(1, char(runs.size() - 1)) + runs;
}

std::string Implode(const std::string& bytes, uint16_t flags, ImplodeStats* stats) {
  ImplodeStats ignored;
  ImplodeStats& st = stats ? *stats : ignored;
  const bool big = flags & 2, literalTree = flags & 4;
  const int window = big ? 8192 : 4096;
  // The low bits of a distance are written plain and the rest through the distance tree. 8191 >> 7
  // and 4095 >> 6 are both 63, so 64 symbols do for either window.
  const int lowBits = big ? 7 : 6;
  const int shortest = literalTree ? 3 : 2;
  const std::vector<Token> tokens =
      Matches(bytes, window, shortest, shortest + 63 + 255, [](int, int) { return true; });
  std::vector<uint64_t> literalCounts(256), lengthCounts(64), distanceCounts(64);
  for (const Token& t : tokens) {
    if (t.Length == 0) {
      ++literalCounts[t.Literal];
    } else {
      // The symbols counted here must be those that the writing loop below picks, or the lengths
      // would not suit the data.
      ++lengthCounts[std::size_t(std::min(t.Length - shortest, 63))];
      ++distanceCounts[std::size_t((t.Distance - 1) >> lowBits)];
    }
  }
  const CodeWriter literals(CodeLengths(literalCounts)), lengths(CodeLengths(lengthCounts)),
      distances(CodeLengths(distanceCounts));
  std::string out;
  if (literalTree) out += ImplodeTree(literals.Lengths);
  out += ImplodeTree(lengths.Lengths) + ImplodeTree(distances.Lengths);
  for (const CodeWriter* tree : {&literals, &lengths, &distances})
    for (const int l : tree->Lengths) st.LongestCode = std::max(st.LongestCode, l);
  BitWriter bits;
  for (const Token& t : tokens) {
    if (t.Length == 0) {
      bits.Put(1, 1);
      if (literalTree) literals.Put(bits, t.Literal);
      else bits.Put(t.Literal, 8);
      continue;
    }
    const int d = t.Distance - 1;
    bits.Put(0, 1);
    bits.Put(uint32_t(d & ((1 << lowBits) - 1)), lowBits);
    distances.Put(bits, d >> lowBits);
    const int length = t.Length - shortest;
    lengths.Put(bits, std::min(length, 63));
    // Symbol 63 has a further byte after it, even for exactly 63. With shortest 3 a copy of 70 has
    // length 67: symbol 63, then 4.
    if (length >= 63) {
      bits.Put(uint32_t(length - 63), 8);
      ++st.LongCopies;
    }
    ++st.Copies;
    st.Farthest = std::max(st.Farthest, t.Distance);
  }
  return out + bits.Bytes();
}

}  // namespace testing_support
