// The route watcher's rules: the route out, what counts as a change of it,
// and one cycle behind injected seams. A change of the path out under a
// tunnel process that lives on (a new adapter's default route, another VPN,
// the TUN's routes removed, a wake on another network) is a tunnel change:
// a reading taken before it proves nothing about the path after it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tray/base/tray_state.hpp"

namespace qw {

// Well-known anycast resolvers (Cloudflare's 1.1.1.1, Google's 8.8.8.8), as
// host-order IPv4 numbers. Only the routing table is asked which interface
// would carry traffic to them; nothing is sent. Not the echo endpoints'
// addresses, which a tunnel may route apart, nor the pinned IP, which is
// often the tunnel server's own and so routed past the tunnel.
inline constexpr std::array<std::uint32_t, 2> ROUTE_DESTINATIONS = {0x01010101u, 0x08080808u};

// The route out: the interface index the routing table gives for each
// destination, in table order; 0 where it gives none.
using RouteOut = std::array<std::uint32_t, ROUTE_DESTINATIONS.size()>;

// The floor of the watch: a read once a second, as the system's change
// notifications may never come (Wine registers them and stays silent). A
// floor read asks for one destination, in turn (a lookup costs about 1 ms
// under Wine): a new default route shows within a second, a change of one
// destination's route alone within two. A notification reads them all.
inline constexpr unsigned ROUTE_POLL_MS = 1000;

inline constexpr const char* ROUTE_CHANGED_LINE =
    "[watch] route out changed \u2014 re-checking exit IP";
inline constexpr const char* SUSPEND_LINE =
    "[power] suspending \u2014 the exit IP counts as unverified until after the wake";
inline constexpr const char* RESUME_LINE = "[power] resumed \u2014 re-checking exit IP";

// True when now is a change from last: another interface, a route gone or
// a route back; a first reading (last none) is the baseline. An address
// added to or removed from an interface that carries the route out (the
// same Wi-Fi adapter joining another network) is a change too.
bool route_out_changed(const std::optional<RouteOut>& last, const RouteOut& now,
                       const std::vector<std::uint32_t>& address_changes);

struct RouteSeams {
  // The interface for ROUTE_DESTINATIONS[destination], 0 for none.
  std::function<std::uint32_t(std::size_t destination)> read;
  // The interfaces whose addresses changed since the last call (taken).
  std::function<std::vector<std::uint32_t>()> address_changes;
  std::function<void()> mark_cache;    // mark_tunnel_change_in_cache
  std::function<void()> wake_checker;  // a fresh probe, at once
  std::function<void(const std::string&)> log;
};

// What the route watcher keeps for itself.
struct RouteThreadState {
  std::optional<RouteOut> last;
  std::size_t next = 0;  // the destination of the next floor read
};

// One look, of every destination when woken (a notification, a sleep or a
// wake) and at the first, else of the next one in turn: a change of the
// route out is marked as a tunnel change (the reading's epoch and the
// cache's mark) and has the checker probe at once; so is a sleep or a wake
// the window thread left due. True when it marked.
bool run_route_cycle(TrayState& state, RouteThreadState& own, const RouteSeams& seams,
                     bool woken);

}  // namespace qw
