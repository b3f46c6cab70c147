// The DNS watch's name rules: which cached names belong to the matched
// apps' services, and which of them are new in this off period.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>

namespace qw {

// The domains of the matched apps' services, ASCII and lower case.
inline constexpr const char* WATCHED_DOMAIN_1 = "claude.ai";
inline constexpr const char* WATCHED_DOMAIN_2 = "anthropic.com";

// Names that matched in this off period, exactly as read from the cache.
// Owned by the guard thread alone; emptied by every reset pass.
using DnsSeenNames = std::unordered_set<std::string>;

// "claude.ai / anthropic.com DNS lookup detected"
std::string dns_lookup_reason();

// The name at name (zero-terminated UTF-16), at most max_chars characters
// (a surrogate pair counts as one); never reads past the terminator.
std::u16string_view bounded_dns_name(const char16_t* name, std::size_t max_chars);

// Whether name holds one of the two watched domains anywhere, with A to Z
// taken as a to z; no copy is made.
bool holds_watched_domain(std::u16string_view name);

// True when name is watched and was not in seen; it is then remembered.
bool note_dns_name(std::u16string_view name, DnsSeenNames& seen);

}  // namespace qw
