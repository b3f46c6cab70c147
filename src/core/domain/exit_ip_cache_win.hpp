// The lookups through the shared exit-IP caches, and the tray's
// tunnel-change mark in its file. They block; never on a window thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/domain/exit_ip_cache.hpp"

namespace qw {

// A cache entry younger than max_age_secs, else a probe that rewrites the
// cache with the second it began (so an entry's age counts from before its
// answer, never from after it). A probe during which the tray marked a tunnel change does not
// count and is made again; none when changes kept coming.
std::optional<ExitIpLookup> lookup_exit_ip(std::uint64_t max_age_secs);
// The same for the IPv6 exit, with its own cache file under the same lock
// and change marks: none in ip is no IPv6 path out.
std::optional<ExitIpLookup> lookup_exit_ipv6(std::uint64_t max_age_secs);
// The lookup's address (none also when no answer counted).
std::optional<std::string> cached_exit_ip(std::uint64_t max_age_secs);
// The tray, when the tunnel process starts or ends: both caches are emptied,
// and an answer from a probe that began before now never enters it, in
// either program (both take the same lock to write it).
void mark_tunnel_change_in_cache();
// The tray's current tunnel-change mark (0 before the first), for a program
// that wakes on it.
std::uint64_t read_tunnel_change_mark();

}  // namespace qw
