// The exit-IP probe and its shared file cache. Both block; never call them on
// a window thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qw {

// Asks the echo endpoints in order; the first address wins, none when all fail.
std::optional<std::string> probe_exit_ip();
// A cache entry younger than max_age_secs, else a probe that rewrites the cache.
std::optional<std::string> cached_exit_ip(std::uint64_t max_age_secs);

}  // namespace qw
