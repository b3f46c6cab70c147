/*
 * Binds the toggle's request and its worker flows to the state files, the worker threads and the
 * tunnel control. request_toggle is the user's way in and also ends a timed OFF, while
 * start_toggle only toggles. The request runs on the calling thread and hands the slow part to a
 * worker, which builds its own set of seams there.
 */
#include "tray/menu/toggle_win.hpp"

#include "core/domain/settings_win.hpp"
#include "core/domain/state_files_win.hpp"
#include "tray/apps/matched_apps_win.hpp"
#include "tray/base/tray_log_win.hpp"
#include "tray/base/worker_win.hpp"
#include "tray/defaults/network_defaults_win.hpp"
#include "tray/guard/keep_closed_win.hpp"
#include "tray/menu/timed_toggle_win.hpp"
#include "tray/menu/toggle.hpp"
#include "tray/tunnel/tunnel_control_win.hpp"

namespace qw {
namespace {

void log_line(std::string_view message) { tray_log(message); }

// The seams are matched to the struct's fields by position alone, and many share one type, so two
// swapped ones would still compile. The state is captured by reference, also for the defaults
// check's own thread, and must outlive both.
ToggleWorkerSeams worker_seams(const Tray& tray) {
  TrayState& state = tray.state;
  return {
      log_line,
      [](std::string_view key) { return setting_enabled(key); },
      [] { return fast_kill_matched(); },
      [&state] { return !state.asked_latch.exchange(true); },
      [tray] { keep_closed_question(tray); },
      [] { start_worker("slow kill", [] { slow_kill_matched(); }); },
      [] { stop_tunnel(); },
      [] { write_proxy_state(true); },
      // Not awaited: the tunnel starts meanwhile, and the check keeps
      // concurrent runs (an auto-enable's) apart itself.
      [&state] { start_worker("defaults check", [&state] { check_network_defaults(state); }); },
      [] { start_tunnel(); },
      [&shell = tray.shell] { wake_checker(shell); },
      [window = tray.window] { post_tray_refresh(window); },
  };
}

}  // namespace

void request_toggle(const Tray& tray) {
  // An ignored click, or a worker that did not start, leaves the timed OFF running.
  if (start_toggle(tray)) cancel_timed_off(tray);
}

bool start_toggle(const Tray& tray) {
  // Worked out before the request, which writes "off" itself and would turn the answer into ON.
  const bool turning_off = toggle_direction(proxy_marked_off(), tray.state.display_state.load()) ==
                           ToggleDirection::Off;
  // The closes of the user's own OFF are not news.
  if (turning_off) tray.state.notices.user_off(::GetTickCount64());
  const ToggleRequestSeams seams{
      [] { return proxy_marked_off(); },
      [] { return unix_now(); },
      [] { write_proxy_state(false); },
      [window = tray.window] { post_tray_refresh(window); },
      [tray](ToggleDirection direction) {
        // The tray and the direction are copied into the thread's function, since the worker can
        // run on after this call and its seams are gone.
        return start_worker("toggle worker", [tray, direction] {
          run_toggle_worker(tray.state, direction, worker_seams(tray));
        });
      },
      log_line,
  };
  return request_toggle_with(tray.state, seams);
}

}  // namespace qw
