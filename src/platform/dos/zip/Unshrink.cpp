#include "platform/dos/zip/Unshrink.h"

#include <algorithm>
#include <cstring>

namespace pc {

Unshrink::Unshrink(BitInput& in) : in_(in) {
  for (int c = 0; c < Codes; ++c) {
    prefix_[c] = 0;
    suffix_[c] = uint8_t(c);
    used_[c] = c < Control;
  }
}

bool Unshrink::Read(uint8_t* into, std::size_t count) {
  while (count > 0) {
    if (pending_ == Codes && !Decode()) return false;
    const std::size_t n = std::min<std::size_t>(count, std::size_t(Codes - pending_));
    std::memcpy(into, text_ + pending_, n);
    pending_ += int(n);
    into += n;
    count -= n;
  }
  return true;
}

// Spells a code's string backwards into text_, ending before `end`: where it
// starts, or -1 when its chain of prefixes is longer than any string can be
// (a damaged stream can tie one into a loop).
int Unshrink::Spell(int code, int end) {
  int at = end;
  while (code >= FirstFree) {
    if (at <= 1) return -1;
    text_[--at] = suffix_[code];
    code = prefix_[code];
  }
  text_[--at] = uint8_t(code);
  return at;
}

// Reads codes up to the next one that stands for a string, and puts that
// string out to be given.
bool Unshrink::Decode() {
  for (;;) {
    uint32_t code = 0;
    if (!in_.Take(width_, code)) return false;
    if (code == Control) {
      uint32_t what = 0;
      if (!in_.Take(width_, what)) return false;
      if (what == 1 && width_ < 13) ++width_;
      else if (what == 2) ClearLeaves();
      else return false;
      continue;
    }
    int at;
    if (used_[code]) {
      at = Spell(int(code), Codes);
    } else if (int(code) == free_ && previous_ >= 0) {
      // The code about to be made: the last string and its own first byte.
      at = Spell(previous_, Codes - 1);
      if (at >= 0) text_[Codes - 1] = text_[at];
    } else {
      return false;
    }
    if (at < 0) return false;
    if (previous_ >= 0 && free_ < Codes) {
      prefix_[free_] = uint16_t(previous_);
      suffix_[free_] = text_[at];
      used_[free_] = true;
      FindFree(free_ + 1);
    }
    previous_ = int(code);
    pending_ = at;
    return true;
  }
}

void Unshrink::ClearLeaves() {
  bool parent[Codes] = {};
  for (int c = FirstFree; c < Codes; ++c)
    if (used_[c]) parent[prefix_[c]] = true;
  for (int c = FirstFree; c < Codes; ++c)
    if (!parent[c]) used_[c] = false;
  FindFree(FirstFree);
}

void Unshrink::FindFree(int from) {
  free_ = from;
  while (free_ < Codes && used_[free_]) ++free_;
}

}  // namespace pc
