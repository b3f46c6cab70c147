#include "tray/menu/toggle.hpp"

#include "tray/base/action_release.hpp"

namespace qw {
namespace {

void turn_off(const ToggleWorkerSeams& seams) {
  seams.log("toggle: turning OFF");
  if (seams.setting_enabled("kill_on_off")) {
    const unsigned closed = seams.fast_kill();
    seams.log(toggle_fast_killed_line(closed));
    // The guard may be closing apps in this off period too: whichever of
    // the two wins the latch asks, once.
    if (closed != 0 && seams.win_asked_latch()) seams.keep_closed_question();
    seams.start_slow_kill();
  }
  seams.stop_tunnel();
}

void turn_on(TrayState& state, const ToggleWorkerSeams& seams) {
  seams.log("toggle: turning ON");
  // The checker may write "on" again from here on (the OFF gate opens).
  begin_on_request(state.off_request);
  seams.write_on();
  seams.start_defaults_check();
  seams.start_tunnel();
  // Verification starts now: the checker probes every second past the cache.
  seams.wake_checker();
}

}  // namespace

ToggleDirection toggle_direction(bool marked_off, DisplayState display) {
  return !marked_off && display != DisplayState::Off ? ToggleDirection::Off : ToggleDirection::On;
}

bool request_toggle_with(TrayState& state, const ToggleRequestSeams& seams) {
  if (state.action_busy.exchange(true)) {
    seams.log(TOGGLE_IGNORED_LINE);
    return false;
  }
  const ToggleDirection direction =
      toggle_direction(seams.marked_off(), state.display_state.load());
  // Either way the tunnel changes: what was read before no longer counts.
  state.reading.mark_tunnel_change();
  if (direction == ToggleDirection::Off) {
    // The gate closes before "off" lands, so no checker cycle can write
    // "on" over it, neither during the stop nor after a failed one.
    begin_off_request(state.off_request);
    state.turning_on.store(false);
    seams.write_off();
  } else {
    state.turning_on_since.store(seams.now());
    state.turning_on.store(true);
  }
  seams.post_refresh();
  if (seams.start_worker(direction)) return true;
  // Nothing will follow: free the flag and take back the amber promise.
  if (direction == ToggleDirection::On) state.turning_on.store(false);
  state.action_busy.store(false);
  seams.post_refresh();
  return false;
}

void run_toggle_worker(TrayState& state, ToggleDirection direction,
                       const ToggleWorkerSeams& seams) {
  const ActionRelease release(state.action_busy, seams.post_refresh);
  if (direction == ToggleDirection::Off) {
    turn_off(seams);
  } else {
    turn_on(state, seams);
  }
  seams.log("toggle: actions complete");
}

std::string toggle_fast_killed_line(unsigned count) {
  return "toggle: fast-killed " + std::to_string(count) + " matched process(es)";
}

}  // namespace qw
