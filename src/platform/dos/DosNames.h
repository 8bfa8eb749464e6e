// The DOS device's name helpers (private to src/platform/dos/).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pc {

// A name as DOS compares it: 8 + 3 characters, blank-padded, upper case.
using Fcb = std::array<char, 11>;

// DOS upper-cases ASCII letters only.
inline char DosUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
bool IsDosNameChar(char c);  // upper case letters count, lower case do not
// False for a name DOS would refuse. With wildcards, "*" and "?" are allowed
// and over-long fields are cut; without, a field too long is an error.
bool ToFcb(std::string_view name, bool wildcards, Fcb& fcb);
std::string FromFcb(const Fcb& fcb);
// "foo.ans" -> "FOO.ANS"; empty when the text is no valid name ("." and ".."
// included, wildcards refused).
std::string NormalDosName(std::string_view name);
// The upper-cased host name when it is a valid 8.3 name, else empty.
std::string PlainDosName(std::string_view host);
// A host name (UTF-8) as DOS's long-name functions give it: in code page 437,
// a character it does not hold as "_".
std::string LongDosName(std::string_view host);
// Does a long name match a mask, as the long-name search matches: "*" any
// run of characters, "?" one, case-blind; "*.*" matches every name.
bool LongMaskMatches(std::string_view mask, std::string_view name);

// The DOS names given in one directory. As on a FAT disk, a name once given
// keeps meaning its host name for as long as the table lives, even after
// that entry has gone, and names seen later get names nobody was given: a
// name shown in a list never comes to mean another file.
//
// Naming is lazy: a lookup of a name without "~" needs only the host names
// that upper-case to it, and gives the same answer as naming every entry
// first would (only those host names can hold such a name).
class AliasTable {
 public:
  // Names the host names not named yet (the entries of one reading of the
  // directory that DOS shows): valid 8.3 names upper-cased, unless taken;
  // the rest "BASIS~N.EXT", numbered in host-name order.
  void Name(const std::vector<std::string>& hostNames);
  // Gives `dos`, a name without "~", to the first in byte order of
  // `holders` (the shown host names that upper-case to it) not named yet,
  // unless it was given before. The host name holding it, or nullptr.
  const std::string* Claim(const std::string& dos, const std::vector<const std::string*>& holders);

  const std::string* DosOf(const std::string& host) const;  // nullptr: not named
  const std::string* HostOf(const std::string& dos) const;  // nullptr: not given
  std::size_t Size() const { return names_.size(); }

 private:
  struct Named {
    std::string Host, Dos;
  };
  static constexpr uint32_t Free = 0xFFFFFFFF;

  void Give(const std::string& host, std::string dos);
  // Open addressing into names_, at most half full: a directory of a million
  // names costs some 80 bytes a name here, not 150 as two maps did.
  uint32_t Lookup(const std::vector<uint32_t>& slots, std::string Named::*key, std::string_view text) const;
  // Enters names_[named], the count-th entry of slots, growing them first
  // when they would be more than half full.
  void Enter(std::vector<uint32_t>& slots, std::string Named::*key, uint32_t named, std::size_t count);
  void Place(std::vector<uint32_t>& slots, std::string Named::*key, uint32_t named) const;

  std::deque<Named> names_;         // in the order given; never moved
  std::vector<uint32_t> byHost_;    // names_ by Host
  std::vector<uint32_t> byDos_;     // names_ by Dos, the first given each
  std::size_t dosCount_ = 0;        // entries of byDos_
  std::unordered_map<std::string, unsigned> nextNumber_;  // by "BASIS.EXT"
};

}  // namespace pc
