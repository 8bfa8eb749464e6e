// 8.3 names: which host names DOS can show as they are, the aliases of the
// rest, and mask matching on the blank-padded 8+3 form DOS compares.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/Cp437.h"
#include "platform/dos/DosDevice.h"
#include "platform/dos/DosNames.h"

namespace pc {

bool IsDosNameChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // strchr also finds the zero that ends its string, so without the first test '\0' would count as
  // a name character.
  return c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

// Each field is copied upper-cased into its own span of the blank-filled array, so "foo.c" becomes
// "FOO", five blanks, "C" and two blanks. When the result is false, fcb may be partly filled and
// must not be used.
bool ToFcb(std::string_view name, bool wildcards, Fcb& fcb) {
  fcb.fill(' ');
  // Split at its dot, either of these would have an empty base and be refused below.
  if (name == "." || name == "..") {
    std::copy(name.begin(), name.end(), fcb.begin());
    return true;
  }
  // The split is at the first dot. A later dot lands in the extension, where IsDosNameChar refuses
  // it unless a star or the cut of a mask ends the field first.
  const std::size_t dot = name.find('.');
  std::string_view fields[2] = {name.substr(0, dot),
                                dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1)};
  const std::size_t widths[2] = {8, 3};
  std::size_t start = 0;
  for (int f = 0; f < 2; ++f) {
    std::string_view field = fields[f];
    // The fields are blank-padded, so trailing blanks change nothing.
    while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
    std::size_t n = 0;
    for (char c : field) {
      if (wildcards && c == '*') {
        // A star fills the field; whatever follows it in the field is ignored.
        for (; n < widths[f]; ++n) fcb[start + n] = '?';
        break;
      }
      if (n == widths[f]) {
        if (!wildcards) return false;
        break;  // a mask's over-long field is cut, as DOS does
      }
      const char u = DosUpper(c);
      if (!(IsDosNameChar(u) || (wildcards && u == '?'))) return false;
      fcb[start + n++] = u;
    }
    // A name needs a base, so ".txt" is refused; a mask may leave it blank.
    if (f == 0 && n == 0 && !wildcards) return false;
    start += widths[f];
  }
  return true;
}

std::string FromFcb(const Fcb& fcb) {
  std::string base(fcb.begin(), fcb.begin() + 8), ext(fcb.begin() + 8, fcb.end());
  while (!base.empty() && base.back() == ' ') base.pop_back();
  while (!ext.empty() && ext.back() == ' ') ext.pop_back();
  return ext.empty() ? base : base + "." + ext;
}

// Going through the padded form drops trailing blanks and a bare final dot: "foo .c" gives "FOO.C"
// and "foo." gives "FOO".
std::string NormalDosName(std::string_view name) {
  Fcb fcb;
  if (name == "." || name == ".." || !ToFcb(name, false, fcb)) return {};
  return FromFcb(fcb);
}

// Stricter than ToFcb: nothing is trimmed, so a blank or a final dot refuses the name. A result
// therefore differs from the host name in ASCII case only.
std::string PlainDosName(std::string_view host) {
  if (host.empty() || host.front() == '.' || host.back() == '.') return {};
  if (std::count(host.begin(), host.end(), '.') > 1) return {};
  const std::size_t dot = host.find('.');
  // Without a dot, find gives npos and the minimum makes the whole name the base.
  const std::size_t base = std::min(dot, host.size());
  if (base > 8 || (dot != std::string_view::npos && host.size() - dot - 1 > 3)) return {};
  std::string dos;
  for (char c : host) {
    const char u = DosUpper(c);
    if (u != '.' && !IsDosNameChar(u)) return {};
    dos += u;
  }
  return dos;
}

namespace {

// One character of UTF-8 from `at`; false for bytes that are no character.
bool NextCodePoint(std::string_view text, std::size_t& at, char32_t& code) {
  const auto b = static_cast<unsigned char>(text[at]);
  const int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
  // The last byte of a sequence must lie inside the text; a single byte passes, as the caller
  // keeps `at` below the size. On failure only one byte is skipped, so decoding resumes at the
  // very next one.
  if (extra < 0 || at + std::size_t(extra) >= text.size() + (extra == 0 ? 1 : 0)) {
    ++at;
    return false;
  }
  // The lead byte keeps 5, 4 or 3 bits for 1, 2 or 3 further bytes. E2 95 90 starts as 2, then
  // becomes 0x95, then 0x2550.
  code = extra == 0 ? b : b & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    const auto c = static_cast<unsigned char>(text[at + std::size_t(i)]);
    if ((c & 0xC0) != 0x80) {
      ++at;
      return false;
    }
    code = code << 6 | (c & 0x3F);
  }
  at += std::size_t(extra) + 1;
  constexpr char32_t Least[4] = {0, 0x80, 0x800, 0x10000};  // shorter forms are no characters
  // `at` is already past the whole sequence here, so an overlong C0 80 counts as one bad
  // character, not two.
  return code >= Least[extra];
}

bool GlobMatches(std::string_view mask, std::string_view name) {
  // Iterative wildcard matching with one point to come back to.
  std::size_t m = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      star = m++;
      resume = n;
    } else if (m < mask.size() && (mask[m] == '?' || DosUpper(mask[m]) == DosUpper(name[n]))) {
      ++m;
      ++n;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last star takes one more character and matching restarts behind it. With
      // "*ab" against "aab", the "b" fails at the second "a", resume becomes 1, and "ab" then
      // matches.
      m = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace

std::string LongDosName(std::string_view host) {
  std::string out;
  for (std::size_t at = 0; at < host.size();) {
    char32_t code = 0;
    if (!NextCodePoint(host, at, code)) {
      out += '_';
      continue;
    }
    if (code >= 0x20 && code < 0x7F) {
      out += char(code);
      continue;
    }
    const char32_t* hit = std::find(std::begin(Cp437UpperHalf), std::end(Cp437UpperHalf), code);
    // The index in the table plus 0x80 is the code page byte. Control characters and 0x7F are kept
    // out of the lookup and become "_".
    out += (code > 0x7F && hit != std::end(Cp437UpperHalf)) ? char(0x80 + (hit - Cp437UpperHalf)) : '_';
  }
  return out;
}

bool LongMaskMatches(std::string_view mask, std::string_view name) {
  // As a plain glob this mask would demand a dot and miss "README".
  if (mask == "*.*") return true;
  return GlobMatches(mask, name);
}

namespace {

// The letters of an alias: upper case, blanks and dots dropped, anything DOS
// cannot show as "_" (one for each UTF-8 character, not for each byte).
std::string AliasLetters(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == ' ' || c == '.' || (b >= 0x80 && b < 0xC0)) continue;
    const char u = DosUpper(c);
    out += IsDosNameChar(u) ? u : '_';
  }
  return out;
}

// Six digits at most leave one letter before the "~", so the length computed for the base in Name
// cannot wrap below zero.
constexpr unsigned MaxAliasNumber = 999999;

}  // namespace

// Returns an index into names_, or Free when the text is absent. The mask works because table
// sizes are powers of two, and the probe ends because Enter keeps at least half the slots free.
// Slots are never emptied, so a Free slot proves absence.
uint32_t AliasTable::Lookup(const std::vector<uint32_t>& slots, std::string Named::*key, std::string_view text) const {
  if (slots.empty()) return Free;
  const std::size_t mask = slots.size() - 1;
  for (std::size_t at = std::hash<std::string_view>()(text) & mask;; at = (at + 1) & mask) {
    if (slots[at] == Free || names_[slots[at]].*key == text) return slots[at];
  }
}

void AliasTable::Enter(std::vector<uint32_t>& slots, std::string Named::*key, uint32_t named, std::size_t count) {
  // `count` includes the new entry: the first one makes a table of 16 slots, and the ninth (18 >
  // 16) doubles it to 32. Growing changes the mask, so every index has to be placed again.
  if (count * 2 > slots.size()) {
    std::vector<uint32_t> grown(std::max<std::size_t>(16, slots.size() * 2), Free);
    for (const uint32_t n : slots)
      if (n != Free) Place(grown, key, n);
    slots.swap(grown);
  }
  Place(slots, key, named);
}

// Needs a free slot and does not look for an equal key; Give checks for that beforehand.
void AliasTable::Place(std::vector<uint32_t>& slots, std::string Named::*key, uint32_t named) const {
  const std::size_t mask = slots.size() - 1;
  std::size_t at = std::hash<std::string_view>()(names_[named].*key) & mask;
  while (slots[at] != Free) at = (at + 1) & mask;
  slots[at] = named;
}

void AliasTable::Give(const std::string& host, std::string dos) {
  if (DosOf(host) != nullptr) return;
  // Asked before anything is entered, so that byDos_ keeps just the first holder of a DOS name.
  const bool first = HostOf(dos) == nullptr;
  // The entry must be in names_ before Enter, which hashes its key from there. Appending to a
  // deque leaves existing elements in place, so pointers handed out by DosOf and HostOf stay
  // valid.
  names_.push_back({host, std::move(dos)});
  const auto named = uint32_t(names_.size() - 1);
  Enter(byHost_, &Named::Host, named, names_.size());
  if (first) Enter(byDos_, &Named::Dos, named, ++dosCount_);
}

const std::string* AliasTable::DosOf(const std::string& host) const {
  const uint32_t n = Lookup(byHost_, &Named::Host, host);
  return n == Free ? nullptr : &names_[n].Dos;
}

const std::string* AliasTable::HostOf(const std::string& dos) const {
  const uint32_t n = Lookup(byDos_, &Named::Dos, dos);
  return n == Free ? nullptr : &names_[n].Host;
}

void AliasTable::Name(const std::vector<std::string>& hostNames) {
  std::vector<const std::string*> fresh;
  for (const std::string& host : hostNames) {
    if (DosOf(host) == nullptr) fresh.push_back(&host);
  }
  if (fresh.empty()) return;
  // Numbering in host-name order keeps aliases independent of readdir order.
  std::sort(fresh.begin(), fresh.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
  // The pointers differ even for equal names, so the strings themselves are compared.
  fresh.erase(std::unique(fresh.begin(), fresh.end(), [](const std::string* a, const std::string* b) { return *a == *b; }),
              fresh.end());

  // Real names first, so that no alias takes a name a file really has. Of
  // names equal once upper-cased the first in byte order (the upper-case one,
  // when there is one) keeps it.
  std::vector<const std::string*> aliased;
  for (const std::string* host : fresh) {
    std::string plain = PlainDosName(*host);
    if (!plain.empty() && HostOf(plain) == nullptr) {
      Give(*host, std::move(plain));
    } else {
      aliased.push_back(host);
    }
  }
  for (const std::string* host : aliased) {
    std::string_view name = *host;
    while (!name.empty() && name.front() == '.') name.remove_prefix(1);
    // The last dot starts the extension and AliasLetters drops the others: "a.tar.gz" gives
    // "ATAR~1.GZ". Leading dots are already gone, so ".profile" has no extension and gives
    // "PROFIL~1".
    const std::size_t dot = name.rfind('.');
    std::string base = AliasLetters(name.substr(0, dot));
    std::string ext = dot == std::string_view::npos ? std::string() : AliasLetters(name.substr(dot + 1));
    if (base.empty()) base.assign(1, '_');
    base.resize(std::min<std::size_t>(base.size(), 8));
    ext.resize(std::min<std::size_t>(ext.size(), 3));
    // Numbers below this one are all taken, and stay taken.
    std::string basis = base;
    basis.append(1, '.').append(ext);
    // The reference stays valid through the loop, as Give does not touch nextNumber_. A new basis
    // starts at 0, which is turned into 1.
    unsigned& n = nextNumber_[basis];
    if (n == 0) n = 1;
    for (; n <= MaxAliasNumber; ++n) {
      const std::string number = std::to_string(n);
      // The base shrinks as the number grows, to keep eight characters: "LONGFI~1", then
      // "LONGF~10".
      std::string alias = base.substr(0, 8 - 1 - number.size());
      alias.append(1, '~').append(number);
      if (!ext.empty()) alias.append(1, '.').append(ext);
      // Still needed despite the counter, since different bases can shorten to the same alias:
      // "LONGFILE" and "LONGFIXX" both try "LONGFI~1".
      if (HostOf(alias) == nullptr) {
        Give(*host, std::move(alias));
        break;
      }
    }
    // Past a million clashes the name stays without one and is not shown.
  }
}

// The smallest unnamed holder wins, matching the sorted order in Name, so `holders` may come in
// any order. The result is null when `dos` was not given and no holder is unnamed.
const std::string* AliasTable::Claim(const std::string& dos, const std::vector<const std::string*>& holders) {
  if (const std::string* host = HostOf(dos)) return host;
  const std::string* first = nullptr;
  for (const std::string* holder : holders) {
    if (DosOf(*holder) == nullptr && (first == nullptr || *holder < *first)) first = holder;
  }
  if (first == nullptr) return nullptr;
  Give(*first, dos);
  return HostOf(dos);
}

// The result runs parallel to hostNames, with an empty string for a host name that got none. The
// table lives for this call only, so numbers do not carry over to another call.
std::vector<std::string> DosNamesOf(const std::vector<std::string>& hostNames) {
  AliasTable table;
  table.Name(hostNames);
  std::vector<std::string> dos;
  dos.reserve(hostNames.size());
  for (const std::string& host : hostNames) {
    const std::string* name = table.DosOf(host);
    dos.push_back(name ? *name : std::string());
  }
  return dos;
}

bool DosMaskMatches(std::string_view mask, std::string_view dosName) {
  Fcb m, n;
  if (!ToFcb(mask, true, m) || !ToFcb(dosName, false, n)) return false;
  for (std::size_t i = 0; i < m.size(); ++i) {
    // A "?" also matches padding, so "A?" finds "A". "*" leaves the extension blank and finds only
    // names without one, while "*.*" finds every valid name.
    if (m[i] != '?' && m[i] != n[i]) return false;
  }
  return true;
}

}  // namespace pc
