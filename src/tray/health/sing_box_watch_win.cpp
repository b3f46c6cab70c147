#include "tray/health/sing_box_watch_win.hpp"

#include <string>
#include <vector>

#include "core/domain/exit_ip_cache_win.hpp"
#include "core/domain/process_list_win.hpp"
#include "core/domain/state_files_win.hpp"
#include "core/domain/suite_names.hpp"
#include "core/support/process_open_win.hpp"
#include "core/support/process_wait_win.hpp"
#include "core/support/worker_loop.hpp"
#include "tray/base/fatal_hook_win.hpp"
#include "tray/base/tray_constants.hpp"
#include "tray/base/tray_log_win.hpp"
#include "tray/base/worker_win.hpp"
#include "tray/health/exit_ip_check.hpp"
#include "tray/health/sing_box_watch.hpp"

namespace qw {
namespace {

// Wakes the checker a little after sing-box started, so the tunnel has a
// moment to carry traffic before it is probed.
void start_recheck_kicker(Tray tray) {
  start_worker("re-check kicker", [tray] {
    ::Sleep(kicker_delay_ms(turning_on_window_open(tray.state, unix_now())));
    wake_checker(tray.shell);
  });
}

// Returns when any of the processes ends or after 5 s; sleeps the short
// poll instead when they cannot all be waited on (one ended but is still
// listed, or could not be opened), or when the wait fails, rather than spin
// on the snapshot.
void wait_for_tunnel_exit(const std::vector<std::uint32_t>& pids) {
  const ProcessWaits waits = open_process_waits(pids, WATCH_MAX_HANDLES);
  if (!can_wait_on_processes(waits.handles.size(), pids.size()) ||
      wait_for_any_exit(waits, {}, WATCH_WAIT_MS).end == WaitEnd::Failed) {
    ::Sleep(WATCH_POLL_MS);
  }
}

void announce_down(const Tray& tray) {
  tray_log("[watch] sing-box not running \u2014 tunnel DOWN");
  tray.state.display_state.store(DisplayState::Off);
  post_tray_refresh(tray.window);
  wake_checker(tray.shell);
}

// What the process list shows of sing-box.exe: while polling, the guard's
// list of this tick if it reads one (its wait paces the poll), else a list
// of its own; none when no list could be read.
std::optional<std::vector<std::uint32_t>> observe(const Tray& tray, bool polling) {
  std::optional<std::vector<std::uint32_t>> pids;
  if (polling) pids = tray.shell.tunnel_feed.next(WATCH_FEED_WAIT_MS);
  if (!pids) pids = snapshot_pids_by_image(TUNNEL_IMAGE);
  // A tunnel that ended but is still listed has not started again.
  if (pids && !pids->empty()) pids = still_running(*pids);
  return pids;
}

// polling: the last cycle found no process to wait on.
void watch_cycle(const Tray& tray, bool& polling) {
  TrayState& state = tray.state;
  const auto found = observe(tray, polling);
  const std::vector<std::uint32_t> pids = found.value_or(std::vector<std::uint32_t>{});
  const WatchStep step = decide_watch_step(
      state.sing_box_state.load(), found ? std::optional<bool>(!pids.empty()) : std::nullopt);
  // Marked before the state is stored: a mark that threw leaves the change
  // to be seen, and marked, by the next cycle.
  if (step.delete_cache) {
    state.reading.mark_tunnel_change();
    mark_tunnel_change_in_cache();
  }
  const SingBoxState before = state.sing_box_state.load();
  if (step.changed) state.sing_box_state.store(step.new_state);
  if (step.announce_down) {
    // A drop under the user's own OFF is theirs, not news.
    if (before == SingBoxState::Running && !proxy_marked_off()) {
      state.notices.note(NoticeKind::TunnelDropped, 1);
    }
    announce_down(tray);
  }
  if (step.announce_started) {
    tray_log("[watch] sing-box started \u2014 re-checking exit IP");
    start_recheck_kicker(tray);
  }
  polling = step.next != WatchNext::WaitOnProcesses;
  if (!polling) wait_for_tunnel_exit(pids);
}

}  // namespace

void sing_box_watcher_main(Tray tray) {
  bool polling = false;
  // A cycle waits on its own; one that threw is followed by the short poll.
  run_worker_loop(
      "sing-box watcher cycle", [&] { watch_cycle(tray, polling); },
      [](bool completed) {
        if (!completed) ::Sleep(WATCH_POLL_MS);
      },
      log_panic);
}

}  // namespace qw
