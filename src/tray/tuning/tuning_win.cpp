#include "tray/tuning/tuning_win.hpp"

#include "core/domain/probe_win.hpp"
#include "core/domain/state_files_win.hpp"
#include "core/domain/suite_names.hpp"
#include "core/support/child_process_win.hpp"
#include "core/support/file_io.hpp"
#include "tray/apps/matched_apps_win.hpp"
#include "tray/base/captured_query_win.hpp"
#include "tray/base/tray_log_win.hpp"
#include "tray/base/worker_win.hpp"
#include "tray/guard/auto_enable_win.hpp"
#include "tray/tuning/tuning.hpp"

namespace qw {

void hand_over_tuning(const Tray& tray) {
  const NativePath script = child_path(exe_dir(), APPLY_TUNING_SCRIPT);
  if (!file_info_readable(script)) {
    tray_log(TUNING_SCRIPT_MISSING_LINE);
    tray.state.action_busy.store(false);
    return;
  }
  const std::string script_path = path_to_utf8(script);
  // The lambda holds copies of the path and of tray because this function returns while the worker
  // still runs.
  if (!start_worker("tuning run", [script_path, tray] { apply_tuning(script_path, tray); })) {
    // No worker exists to release the flag, and leaving it set would make later tuning commands
    // stop as busy.
    tray.state.action_busy.store(false);
  }
}

void apply_tuning(const std::string& script_path, const Tray& tray) {
  const HWND window = tray.window;
  TrayState& state = tray.state;
  const TuningSeams seams{
      [](std::string_view message) { tray_log(message); },
      // A fresh exact enumeration, claude-code included, each app confirmed
      // on the handle it is frozen on.
      [] { return freeze_matched_until_verified(); },
      [](const std::string& line, unsigned timeout_ms) { return run_hidden(line, timeout_ms); },
      {
          [] { return static_cast<std::uint64_t>(::GetTickCount64()); },
          [](unsigned ms) { ::Sleep(ms); },
          [](unsigned budget_ms) { return probe_exit_ip_within(budget_ms); },
          [&state] { return ipv6_clean(ipv6_kind(state)); },
      },
      [&state] { return thaw_when_free(state); },
      [window] { post_tray_refresh(window); },
  };
  run_tuning(tray.state, script_path, seams);
}

}  // namespace qw
