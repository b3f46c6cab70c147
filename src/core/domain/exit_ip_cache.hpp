// The exit-IP caches that both programs share: the format and freshness rule
// of exit-ip-cache.txt and of exit-ipv6-cache.txt ("{seconds} {ip}" or
// "{seconds} -") and of the tray's tunnel-change mark (platform-free), and
// the lookups through them (Windows).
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

// The lookups (exit_ip_cache_win.cpp). They block; never on a window thread.

// One look at the exit IP through the shared cache.
struct ExitIpLookup {
  std::optional<std::string> ip;  // none: no endpoint answered
  std::int64_t probed_at = 0;     // the Unix second the probe began: an entry's own
  bool cached = false;            // taken from the cache, not probed by this lookup
};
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
