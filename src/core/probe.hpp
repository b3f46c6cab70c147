// The exit-IP probe and its shared file cache. Both block; never call them on
// a window thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qw {

// Asks the echo endpoints in order; the first address wins, none when all fail.
std::optional<std::string> probe_exit_ip();
// The same within budget_ms in all (connections, sends and receives; name
// resolution is the system's): none when the budget runs out first.
std::optional<std::string> probe_exit_ip_within(unsigned budget_ms);
// A cache entry younger than max_age_secs, else a probe that rewrites the cache.
std::optional<std::string> cached_exit_ip(std::uint64_t max_age_secs);

}  // namespace qw
