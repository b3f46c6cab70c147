#include "watcher/poll_cycle.hpp"

#include "watcher/watcher_constants.hpp"

namespace qw {

Classification classify_cycle(const std::optional<std::string>& ip, std::string_view expected,
                              std::uint32_t& failures,
                              const std::function<bool()>& proxy_marked_off,
                              const std::function<bool()>& tunnel_running) {
  if (!ip) {
    ++failures;
    if (failures < FAILURES_BEFORE_WARNING) return {BannerState::Hidden, std::nullopt};
    return {BannerState::Warning, no_connectivity_text(tunnel_running())};
  }
  failures = 0;
  if (*ip == expected) return {BannerState::Hidden, std::nullopt};
  if (proxy_marked_off()) return {BannerState::Warning, proxy_off_text(*ip, expected)};
  return {BannerState::Leak, tunnel_bypassed_text(*ip, expected, tunnel_running())};
}

PollLoopState start_poll_loop(WatcherShared& shared) {
  return PollLoopState{expected_ip_of(shared), 0};
}

void run_poll_cycle(PollLoopState& loop, WatcherShared& shared, const PollSeams& seams,
                    bool fresh) {
  const std::optional<ExitIpLookup> lookup = seams.lookup_exit_ip(fresh);
  if (!lookup) return;
  const std::optional<std::string>& ip = lookup->ip;
  if (!ip) {
    if (lookup->probed_at == loop.counted_failure_at) return;
    loop.counted_failure_at = lookup->probed_at;
  }
  Classification result =
      classify_cycle(ip, loop.expected, loop.failures, seams.proxy_marked_off, seams.tunnel_running);
  // Switched off, the banner stays hidden but its texts keep following the
  // network, so switching it back on shows the current story.
  if (!seams.banner_enabled()) result.state = BannerState::Hidden;
  if (result.text) set_banner_text(shared, std::move(*result.text));
  set_banner_state(shared, result.state);
  seams.post_state(result.state);
}

std::uint32_t pause_slice_ms(std::uint32_t remaining_ms, bool tunnel_unwaitable, bool mark_watched) {
  if (!tunnel_unwaitable && mark_watched) return remaining_ms;
  return remaining_ms < FAST_POLL_MS ? remaining_ms : FAST_POLL_MS;
}

bool listed_tunnel_gone(const std::vector<std::uint32_t>& before,
                        const std::vector<std::uint32_t>& now) {
  for (const std::uint32_t pid : before) {
    bool listed = false;
    for (const std::uint32_t other : now) listed = listed || other == pid;
    if (!listed) return true;
  }
  return false;
}

}  // namespace qw
