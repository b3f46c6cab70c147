#include "tray/guard/guard_pass_win.hpp"

#include <windows.h>

#include "core/domain/state_files_win.hpp"
#include "core/support/worker_loop.hpp"
#include "tray/apps/app_tracker_win.hpp"
#include "tray/apps/frozen_set_win.hpp"
#include "tray/apps/matched_apps_win.hpp"
#include "tray/base/fatal_hook_win.hpp"
#include "tray/base/tray_log_win.hpp"
#include "tray/guard/auto_enable_win.hpp"
#include "tray/guard/dns_watch_win.hpp"
#include "tray/guard/guard_constants.hpp"
#include "tray/guard/guard_pass.hpp"
#include "tray/guard/keep_closed_win.hpp"
#include "tray/guard/recheck_win.hpp"
#include "tray/guard/state_watch_win.hpp"

namespace qw {
namespace {

// The result is ignored: a file that is already gone leaves nothing to do.
void delete_pid_file() { ::DeleteFileW(pid_file_path().c_str()); }

GuardSeams guard_seams(const Tray& tray, GuardProcesses& processes, const StateWatch& files) {
  return {
      [&files] { return files.marked_off(); },
      [&files](std::string_view key) { return files.setting(key); },
      [] { return unix_now(); },
      [&processes] { return processes.matched_apps(); },
      [&processes] { return processes.any_unreadable(); },
      [&processes](const GuardApp& app) { return processes.close(app); },
      [&processes](const GuardApp& app, Hold hold) { return processes.freeze(app, hold); },
      [&processes, tray](const GuardApp& app) { processes.thaw(app, tray.state.tuning_running); },
      [tray] { return thaw_all_frozen(&tray.state.tuning_running); },
      [] { return frozen_count(Hold::UntilVerified); },
      [&processes] { processes.forget(); },
      [&processes] { processes.matched_apps(); },
      [&processes] { processes.refresh_query(); },
      delete_pid_file,
      [tray] { keep_closed_question(tray); },
      [tray] { auto_enable(tray, APPS_DETECTED_REASON); },
      [tray] { return start_guard_recheck(tray); },
      [tray](DnsSeenNames& seen) { scan_dns_cache(tray, seen); },
      [](std::string_view message) { tray_log(message); },
  };
}

}  // namespace

void guard_main(Tray tray) {
  tray_log(guard_start_message());
  GuardProcesses processes(tray.shell.tunnel_feed);
  StateWatch files;
  const GuardSeams seams = guard_seams(tray, processes, files);
  GuardThreadState own;
  run_worker_loop(
      "guard pass",
      [&] {
        // Comes before the pass, because the pass asks files for the off mark and the settings.
        files.refresh();
        run_guard_pass(tray.state, own, seams);
      },
      [](bool) { ::Sleep(GUARD_PASS_PAUSE_MS); }, log_panic);
}

}  // namespace qw
