#include "tray/health/route_watch.hpp"

#include <algorithm>

namespace qw {

bool route_out_changed(const std::optional<RouteOut>& last, const RouteOut& now,
                       const std::vector<std::uint32_t>& address_changes) {
  if (!last) return false;
  if (*last != now) return true;
  return std::any_of(address_changes.begin(), address_changes.end(), [&](std::uint32_t index) {
    return index != 0 && std::find(now.begin(), now.end(), index) != now.end();
  });
}

namespace {

RouteOut read_route_out(RouteThreadState& own, const RouteSeams& seams, bool woken) {
  if (!own.last || woken) {
    RouteOut all{};
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = seams.read(i);
    return all;
  }
  RouteOut now = *own.last;
  now[own.next] = seams.read(own.next);
  own.next = (own.next + 1) % now.size();
  return now;
}

}  // namespace

bool run_route_cycle(TrayState& state, RouteThreadState& own, const RouteSeams& seams,
                     bool woken) {
  // Taken before the read: an address change that lands after it is seen,
  // with the read it calls for, by the next cycle.
  const std::vector<std::uint32_t> changes = seams.address_changes();
  const bool power_due = state.path_change_due.exchange(false);
  const RouteOut now = read_route_out(own, seams, woken);
  const bool changed = route_out_changed(own.last, now, changes);
  own.last = now;
  if (!changed && !power_due) return false;
  // The window thread marked the epoch itself at the sleep or wake; a route
  // change is marked here, before the cache, as the sing-box watcher does.
  if (changed) {
    state.reading.mark_tunnel_change();
    seams.log(ROUTE_CHANGED_LINE);
  }
  seams.mark_cache();
  seams.wake_checker();
  return true;
}

}  // namespace qw
