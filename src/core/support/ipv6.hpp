// The IPv6 syntax check and comparison of the suite. IPv6 has many spellings
// of one address (compressed, leading zeros, either case, an embedded dotted
// quad), so IPv6 exits are compared by value, never by their text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qw {

using Ipv6Bytes = std::array<std::uint8_t, 16>;

// The 16 bytes of the address after trimming: eight groups of one to four
// hex digits, one "::" standing for at least one zero group, and an optional
// dotted quad (no leading zeros) as the last 32 bits. A zone id ("%eth0"),
// brackets, a prefix length or any other character is refused.
std::optional<Ipv6Bytes> parse_ipv6(std::string_view text);
bool is_valid_ipv6(std::string_view text);
// Both valid and the same address.
bool same_ipv6(std::string_view a, std::string_view b);

}  // namespace qw
