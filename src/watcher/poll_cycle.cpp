/*
 * Turns lookup results into banner states for the poll loop. run_poll_cycle takes a new IPv4
 * answer, updates the failure count and judges it with the latest IPv6 reading; rejudge_poll_cycle
 * judges the answer kept in PollLoopState once more. Both finish in report, which updates
 * WatcherShared and posts the state. Lookups, settings and posting go through PollSeams.
 */
#include "watcher/poll_cycle.hpp"

#include "core/domain/ipv6_exit.hpp"
#include "watcher/watcher_constants.hpp"

namespace qw {

std::optional<Ipv6Bypass> ipv6_bypass_of(const std::optional<Ipv6Reading>& reading,
                                         std::string_view pin) {
  if (!reading || ipv6_verdict(pin, reading->ip) != Ipv6Verdict::Bypass) return std::nullopt;
  return Ipv6Bypass{*reading->ip, std::string(pin)};
}

Classification classify_cycle(const std::optional<std::string>& ip, std::string_view pinned,
                              std::uint32_t& failures,
                              const std::function<bool()>& proxy_marked_off,
                              const std::function<bool()>& tunnel_running,
                              const std::optional<Ipv6Bypass>& ipv6) {
  // Updated before judging, because the threshold is compared with a count that includes this
  // failure; one answer sets it back to 0.
  failures = ip ? 0 : failures + 1;
  return judge_cycle(ip, pinned, failures, proxy_marked_off, tunnel_running, ipv6);
}

Classification judge_cycle(const std::optional<std::string>& ip, std::string_view pinned,
                           std::uint32_t failures, const std::function<bool()>& proxy_marked_off,
                           const std::function<bool()>& tunnel_running,
                           const std::optional<Ipv6Bypass>& ipv6) {
  if (ip && *ip != pinned) {
    if (proxy_marked_off()) return {BannerState::Warning, proxy_off_text(*ip, pinned)};
    return {BannerState::Leak, tunnel_bypassed_text(*ip, pinned, tunnel_running())};
  }
  if (ipv6) {
    if (proxy_marked_off()) return {BannerState::Warning, proxy_off_text(ipv6->ip, pinned)};
    return {BannerState::Leak, ipv6_bypass_text(ipv6->ip, ipv6->pin)};
  }
  // An address that gets this far equals the pin, so only a missing one is measured against the
  // threshold.
  if (ip || failures < FAILURES_BEFORE_WARNING) return {BannerState::Hidden, std::nullopt};
  return {BannerState::Warning, no_connectivity_text(tunnel_running())};
}

PollLoopState start_poll_loop(WatcherShared& shared) {
  PollLoopState loop;
  loop.pinned = pinned_ip_of(shared);
  loop.pinned_ipv6 = pinned_ipv6_of(shared);
  return loop;
}

namespace {

std::optional<Ipv6Bypass> ipv6_side(const PollLoopState& loop, const PollSeams& seams) {
  // Takes whatever reading is there now; the lookup kicked off in this cycle may finish later and
  // is then judged by rejudge_poll_cycle.
  return seams.ipv6_reading ? ipv6_bypass_of(seams.ipv6_reading(), loop.pinned_ipv6)
                            : std::nullopt;
}

void report(Classification result, WatcherShared& shared, const PollSeams& seams) {
  // Switched off, the banner stays hidden but its texts keep following the
  // network, so switching it back on shows the current story.
  if (!seams.banner_enabled()) result.state = BannerState::Hidden;
  if (result.text) set_banner_text(shared, std::move(*result.text));
  set_banner_state(shared, result.state);
  seams.post_state(result.state);
}

}  // namespace

void run_poll_cycle(PollLoopState& loop, WatcherShared& shared, const PollSeams& seams,
                    bool fresh) {
  // First, so that the IPv6 lookup runs while this one does.
  if (seams.kick_ipv6) seams.kick_ipv6(fresh);
  const std::optional<ExitIpLookup> lookup = seams.lookup_exit_ip(fresh);
  if (!lookup) return;
  const std::optional<std::string>& ip = lookup->ip;
  if (!ip) {
    // A probe failing at second 1000 raises the count to 1; the next cycle, reading 1000 again
    // from the cache, stops here, and a new failure at 1015 makes it 2.
    if (lookup->probed_at == loop.counted_failure_at) return;
    loop.counted_failure_at = lookup->probed_at;
  }
  // Needed beside last_ip, where none can also mean that the last lookup failed.
  loop.judged = true;
  loop.last_ip = ip;
  report(classify_cycle(ip, loop.pinned, loop.failures, seams.proxy_marked_off,
                        seams.tunnel_running, ipv6_side(loop, seams)),
         shared, seams);
}

void rejudge_poll_cycle(PollLoopState& loop, WatcherShared& shared, const PollSeams& seams) {
  if (!loop.judged) return;
  // judge_cycle, not classify_cycle: an IPv6 reading that arrives during an outage would otherwise
  // count the same failed probe twice.
  report(judge_cycle(loop.last_ip, loop.pinned, loop.failures, seams.proxy_marked_off,
                     seams.tunnel_running, ipv6_side(loop, seams)),
         shared, seams);
}

std::uint32_t pause_slice_ms(std::uint32_t remaining_ms, bool tunnel_unwaitable, bool mark_watched) {
  if (!tunnel_unwaitable && mark_watched) return remaining_ms;
  // The smaller of the two, so the last slice does not run past the end of the pause.
  return remaining_ms < FAST_POLL_MS ? remaining_ms : FAST_POLL_MS;
}

bool listed_tunnel_gone(const std::vector<std::uint32_t>& before,
                        const std::vector<std::uint32_t>& now) {
  // Only losses count: {10, 20} then {20, 30} is true because 10 is missing, {10} then {10, 30} is
  // false, and an empty before is false.
  for (const std::uint32_t pid : before) {
    bool listed = false;
    for (const std::uint32_t other : now) listed = listed || other == pid;
    if (!listed) return true;
  }
  return false;
}

}  // namespace qw
