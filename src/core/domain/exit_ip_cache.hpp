// The exit-IP caches that both programs share: the format and freshness rule
// of exit-ip-cache.txt and of exit-ipv6-cache.txt ("{seconds} {ip}" or
// "{seconds} -") and of the tray's tunnel-change mark. The lookups through
// them are in exit_ip_cache_win.hpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qw {

// Which cache: the IPv4 exit, or the IPv6 one beside it.
enum class IpFamily : std::uint8_t { V4, V6 };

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
// family: whose address the second field must be.
std::optional<CacheEntry> read_cache_entry(std::string_view text, std::int64_t now,
                                           std::uint64_t max_age_secs,
                                           IpFamily family = IpFamily::V4);

// tunnel-change.txt: a number the tray makes anew at each tunnel change,
// 0 before the first (also for a file that is missing or damaged).
std::uint64_t parse_change_mark(std::string_view text);
// The mark after previous: above it, and at least the current second times
// a thousand, so that a mark that could not be read (previous 0) does not
// bring back an earlier one unless that was made in the same second.
std::uint64_t next_change_mark(std::uint64_t previous, std::int64_t now_secs);

std::string format_cache_line(std::int64_t now, const std::optional<std::string>& ip);

// An entry younger than this spares a probe, in either program.
inline constexpr std::uint64_t CACHE_MAX_AGE_SECS = 25;

// One look at the exit IP through the shared cache.
struct ExitIpLookup {
  std::optional<std::string> ip;  // none: no endpoint answered
  std::int64_t probed_at = 0;     // the Unix second the probe began: an entry's own
  bool cached = false;            // taken from the cache, not probed by this lookup
};

}  // namespace qw
