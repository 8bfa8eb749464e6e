// The DOS device's name helpers (private to src/platform/Dos*.cpp).
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace pc {

// A name as DOS compares it: 8 + 3 characters, blank-padded, upper case.
using Fcb = std::array<char, 11>;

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

}  // namespace pc
