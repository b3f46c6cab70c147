// One cycle of the poll loop: classify the exit IP, update the shared record
// and report the state to the window.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/domain/exit_ip_cache.hpp"
#include "watcher/banner_state.hpp"
#include "watcher/banner_texts.hpp"
#include "watcher/watcher_shared.hpp"

namespace qw {

struct Classification {
  BannerState state = BannerState::Hidden;
  std::optional<BannerText> text;  // none: the texts stay as they are
};

// The IPv6 side of a cycle: the address of an IPv6 bypass (an IPv6 exit
// with no IPv6 pin, or another one), or none.
struct Ipv6Bypass {
  std::string ip;
  std::string pin;  // empty: nothing pinned for IPv6
};
std::optional<Ipv6Bypass> ipv6_bypass_of(const std::optional<Ipv6Reading>& reading,
                                         std::string_view pin);

// ip: this cycle's lookup (none: no connectivity). failures is the loop's
// consecutive-failure counter, updated here. proxy_marked_off and
// tunnel_running are asked only when the rule needs them. A wrong IPv4 exit
// comes first, then an IPv6 bypass (red, or amber while the proxy is
// switched off), then no connectivity: a way out past the tunnel outranks
// the lack of one.
Classification classify_cycle(const std::optional<std::string>& ip, std::string_view pinned,
                              std::uint32_t& failures,
                              const std::function<bool()>& proxy_marked_off,
                              const std::function<bool()>& tunnel_running,
                              const std::optional<Ipv6Bypass>& ipv6 = std::nullopt);
// The same rule for a counter already updated.
Classification judge_cycle(const std::optional<std::string>& ip, std::string_view pinned,
                           std::uint32_t failures, const std::function<bool()>& proxy_marked_off,
                           const std::function<bool()>& tunnel_running,
                           const std::optional<Ipv6Bypass>& ipv6);

// What a cycle reads and where it reports; the real loop binds the core
// library and PostMessageW, tests bind fakes.
struct PollSeams {
  // lookup_exit_ip: fresh passes over the cache; none when no answer
  // counted (the tunnel kept changing).
  std::function<std::optional<ExitIpLookup>(bool fresh)> lookup_exit_ip;
  std::function<bool()> proxy_marked_off;
  std::function<bool()> tunnel_running;
  std::function<bool()> banner_enabled;
  std::function<void(BannerState state)> post_state;
  // Asks the IPv6 feed for a lookup beside this cycle's (fresh: past the
  // cache); empty or not called while the ipv6_check setting is off.
  std::function<void(bool fresh)> kick_ipv6;
  // The feed's last reading; none when nothing was read or the check is
  // off.
  std::function<std::optional<Ipv6Reading>()> ipv6_reading;
};

// Loop-local state: the pinned IP copied once at the start, the failure
// counter, and the probe second of the last failure counted, so that one
// failed probe, read again from the cache by the next cycle, counts once.
struct PollLoopState {
  std::string pinned;
  std::uint32_t failures = 0;
  std::int64_t counted_failure_at = 0;
  std::string pinned_ipv6;
  // The last cycle's IPv4 answer, judged again when an IPv6 reading comes.
  bool judged = false;
  std::optional<std::string> last_ip;
};

PollLoopState start_poll_loop(WatcherShared& shared);

// One slice of the pause between polls, with remaining_ms of it left: all
// of it while every listed tunnel is waited on and the tray's change mark
// is watched, FAST_POLL_MS at most while a listed tunnel could not be
// opened (its end shows only in the process list) or the mark is not
// watched (its change shows only when read).
std::uint32_t pause_slice_ms(std::uint32_t remaining_ms, bool tunnel_unwaitable, bool mark_watched);
// Whether a tunnel listed before is gone from the list now.
bool listed_tunnel_gone(const std::vector<std::uint32_t>& before,
                        const std::vector<std::uint32_t>& now);
// Texts first, then the state byte, then the post, so that the window never
// paints a state newer than its texts. A cycle that learned nothing new (no
// answer counted, or the same failed probe again) changes nothing.
// fresh: a tunnel process just ended, so what the cache holds is from
// before it.
void run_poll_cycle(PollLoopState& loop, WatcherShared& shared, const PollSeams& seams,
                    bool fresh = false);
// A new IPv6 reading between cycles: the last IPv4 answer judged again with
// it, reported as a cycle is, the counter untouched. Nothing before the
// first cycle.
void rejudge_poll_cycle(PollLoopState& loop, WatcherShared& shared, const PollSeams& seams);

}  // namespace qw
