/*
 * Runs guard passes without end, with a pause after each. guard_seams ties the functions a pass
 * calls to the real settings, clock, process detection, freeze session and log. What must last
 * from one pass to the next is kept in own, which belongs to this loop, and in tray.state.
 */
#include "tray/guard/guard_loop_win.hpp"

#include <windows.h>

#include "core/probe.hpp"
#include "core/settings_store.hpp"
#include "core/state_files.hpp"
#include "tray/guard/auto_enable_win.hpp"
#include "tray/guard/dns_watch_win.hpp"
#include "tray/guard/freeze_session_win.hpp"
#include "tray/guard/guard_constants.hpp"
#include "tray/guard/guard_pass.hpp"
#include "tray/guard/keep_closed_win.hpp"
#include "tray/guard/matched_apps_win.hpp"
#include "tray/shell/fatal_hook_win.hpp"
#include "tray/shell/tray_log_win.hpp"

namespace qw {
namespace {

// The result is ignored, since a file that is already gone needs no deleting.
void delete_pid_file() { ::DeleteFileW(pid_file_path().c_str()); }

// The functions are given by position, so their order must follow the fields of GuardSeams. Those
// that need tray copy it and do not depend on the argument's lifetime.
GuardSeams guard_seams(const Tray& tray) {
  return {
      [] { return proxy_marked_off(); },
      [](std::string_view key) { return setting_enabled(key); },
      [] { return unix_now(); },
      [] { return detect_matched_pids(); },
      [](std::vector<std::uint32_t> ids) { return drop_frozen(freeze_session(), std::move(ids)); },
      [] { return freeze_session().phase.load(); },
      [] { return probe_exit_ip(); },
      [] { refresh_pid_file(); },
      delete_pid_file,
      [] { end_finished_freeze_session(freeze_session()); },
      // Apps held frozen by the auto-enable or a tuning run are spared.
      [tray] {
        // Both lists are read at each call, so apps frozen after the seams were built are spared
        // too.
        std::vector<std::uint32_t> spared = held_ids(freeze_session());
        const std::vector<std::uint32_t> tuning = tray.state.tuning_frozen.get();
        spared.insert(spared.end(), tuning.begin(), tuning.end());
        return fast_kill_matched_except(spared);
      },
      [tray] { keep_closed_question(tray); },
      [tray](std::vector<std::uint32_t> ids) {
        auto_enable(tray, std::move(ids), APPS_DETECTED_REASON);
      },
      [](std::vector<std::uint32_t> ids) { freeze_into_session(freeze_session(), ids); },
      [tray](DnsSeenNames& seen) { scan_dns_cache(tray, seen); },
      [](std::string_view message) { tray_log(message); },
  };
}

}  // namespace

void guard_loop(Tray tray) {
  tray_log(guard_start_message());
  const GuardSeams seams = guard_seams(tray);
  // Declared outside the loop, so that a failed pass does not lose the counters and seen names.
  GuardThreadState own;
  for (;;) {
    // A pass that fails (out of memory, say) is reported and the next one
    // runs: the guard must not end while the process lives on.
    try {
      // The pause stands after the catch, so a pass that fails every time still waits before the
      // next.
      run_guard_pass(tray.state, own, seams);
    } catch (...) {
      log_current_exception_as_panic("guard pass");
    }
    ::Sleep(GUARD_PASS_PAUSE_MS);
  }
}

}  // namespace qw
