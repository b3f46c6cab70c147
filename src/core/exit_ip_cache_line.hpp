// Format and freshness rule of exit-ip-cache.txt ("{seconds} {ip}" or
// "{seconds} -").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qw {

struct CacheHit {
  std::optional<std::string> ip;  // none: a fresh recorded failure
};

// A usable entry younger than max_age_secs, or none when a probe is needed.
std::optional<CacheHit> read_cache_line(std::string_view text, std::int64_t now,
                                        std::uint64_t max_age_secs);

std::string format_cache_line(std::int64_t now, const std::optional<std::string>& ip);

}  // namespace qw
