#include "tray/health/exit_ip_check.hpp"

#include "tray/base/tray_constants.hpp"

namespace qw {

std::uint64_t checker_max_age_secs(bool window_open) {
  return window_open ? 0 : CACHE_MAX_AGE_SECS;
}

unsigned checker_wait_ms(bool window_open) {
  return window_open ? CHECKER_FAST_WAIT_MS : CHECKER_WAIT_MS;
}

unsigned kicker_delay_ms(bool window_open) { return window_open ? KICK_FAST_DELAY_MS : KICK_DELAY_MS; }

CheckOutcome classify_check(std::string_view pinned, const std::optional<std::string>& result,
                            SingBoxState sing_box_state, bool ipv6_bypass) {
  CheckOutcome outcome;
  if (!result) {
    outcome = {DisplayState::Unverified, NO_CONNECTIVITY_TEXT};
  } else {
    const bool pinned_match = !pinned.empty() && *result == pinned;
    outcome = {pinned_match ? DisplayState::On : DisplayState::Off, *result};
  }
  if (sing_box_state == SingBoxState::NotRunning) outcome.state = DisplayState::Off;
  if (ipv6_bypass && outcome.state == DisplayState::On) outcome.state = DisplayState::Off;
  return outcome;
}

unsigned run_checker_cycle(TrayState& state, CheckerThreadState& own, const CheckerSeams& seams) {
  const std::string pinned = state.pinned_exit_ip.get();
  const bool fast = turning_on_window_open(state, seams.now());
  // Taken before the answer is fetched: an OFF request under way at any
  // point of the wait makes the answer too old to write "on" from.
  const OffSnapshot off_at_start = off_snapshot(state.off_request);
  const ProbeStart start = state.reading.begin_probe(seams.now_ms());
  const bool changed = own.last_epoch != start.epoch;
  own.last_epoch = start.epoch;
  const std::uint64_t max_age = changed ? 0 : checker_max_age_secs(fast);
  const bool ipv6_check = seams.ipv6_check && seams.ipv6_check();
  state.reading_v6.set_checking(ipv6_check);
  // Before this lookup, so that both run side by side.
  if (ipv6_check && seams.kick_ipv6) seams.kick_ipv6(max_age);
  const std::optional<ExitIpLookup> lookup = seams.lookup(max_age);
  if (!lookup) return checker_wait_ms(/*window_open=*/true);  // nothing learned: again soon
  // A cached answer ranks by when its own probe ran, not by this lookup.
  const ProbeStart probed =
      lookup->cached ? cached_probe_start(start, lookup->probed_at, seams.now()) : start;
  state.reading.offer(probed, lookup->ip);
  // The cycle shows the newest reading: its own answer, or one of a probe
  // that ran later (a re-check, or this very probe's answer met again in
  // the cache). A change since leaves nothing to show, nor "on" to write.
  const std::optional<ExitReading> newest = state.reading.fresh_reading();
  if (!newest) return checker_wait_ms(/*window_open=*/true);
  const std::optional<std::string>& result = newest->ip;
  const CheckOutcome outcome = classify_check(pinned, result, state.sing_box_state.load(),
                                              ipv6_kind(state) == Ipv6Kind::Bypass);
  state.display_state.store(outcome.state);
  state.last_exit_ip.set(outcome.ip_text);
  if (outcome.state == DisplayState::On) {
    write_on_unless_off_requested(state.off_request, off_at_start, seams.write_on);
    state.turning_on.store(false);
  }
  seams.post_refresh();
  return checker_wait_ms(turning_on_window_open(state, seams.now()));
}

bool run_ipv6_cycle(TrayState& state,
                    const std::function<std::optional<ExitIpLookup>(std::uint64_t)>& lookup,
                    std::uint64_t max_age_secs) {
  const Ipv6ProbeStart start = state.reading_v6.begin(state.reading.epoch());
  const bool before = ipv6_kind(state) == Ipv6Kind::Bypass;
  std::optional<ExitIpLookup> answer = lookup(max_age_secs);
  if (!answer) return false;
  if (!state.reading_v6.offer(start, std::move(answer->ip), state.reading.epoch())) return false;
  return (ipv6_kind(state) == Ipv6Kind::Bypass) != before;
}

}  // namespace qw
