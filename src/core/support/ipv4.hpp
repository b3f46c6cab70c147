// The one IPv4 syntax check of the suite.
#pragma once

#include <string_view>

namespace qw {

// True for a dotted quad after trimming: four fields of one to three ASCII
// digits, each at most 255 (leading zeros allowed).
bool is_valid_ipv4(std::string_view text);

}  // namespace qw
