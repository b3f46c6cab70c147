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

// The same, with the second the entry was written.
struct CacheEntry {
  std::int64_t written = 0;
  std::optional<std::string> ip;  // none: a recorded failure
};
std::optional<CacheEntry> read_cache_entry(std::string_view text, std::int64_t now,
                                           std::uint64_t max_age_secs);

// tunnel-change.txt: a count of the tunnel changes the tray has marked,
// "0" before the first (also for a file that is missing or damaged).
std::uint64_t parse_change_mark(std::string_view text);

std::string format_cache_line(std::int64_t now, const std::optional<std::string>& ip);

}  // namespace qw
