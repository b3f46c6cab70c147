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
// One look at the exit IP through the shared cache.
struct ExitIpLookup {
  std::optional<std::string> ip;  // none: no endpoint answered
  std::int64_t probed_at = 0;     // the Unix second of the probe: an entry's own
};
// A cache entry younger than max_age_secs, else a probe that rewrites the
// cache. A probe during which the tray marked a tunnel change does not
// count and is made again; none when changes kept coming.
std::optional<ExitIpLookup> lookup_exit_ip(std::uint64_t max_age_secs);
// The lookup's address (none also when no answer counted).
std::optional<std::string> cached_exit_ip(std::uint64_t max_age_secs);
// The tray, when the tunnel process starts or ends: the cache is emptied,
// and an answer from a probe that began before now never enters it, in
// either program (both take the same lock to write it).
void mark_tunnel_change_in_cache();

}  // namespace qw
