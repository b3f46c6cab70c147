#include "tray/defaults/network_defaults_win.hpp"

#include <mutex>

#include "core/domain/settings_win.hpp"
#include "core/domain/state_files_win.hpp"
#include "core/domain/suite_names.hpp"
#include "core/support/child_process_win.hpp"
#include "core/support/mutex.hpp"
#include "tray/base/captured_query_win.hpp"
#include "tray/base/tray_log_win.hpp"
#include "tray/defaults/network_defaults.hpp"

namespace qw {
namespace {

// Held for a whole check by whichever thread runs it (the toggle's defaults
// worker or the auto-enable worker): the checks share the two files and the
// cooldown decision, so a second request waits for the first.
Mutex g_one_check_at_a_time;

void handle_drift(TrayState& state) {
  const std::int64_t now = unix_now();
  if (!tuning_prompt_due(now, state.last_tuning_prompt.load())) {
    tray_log(DEFAULTS_COOLDOWN_LOG);
    return;
  }
  const CaptureFile script = program_folder_file(APPLY_TUNING_SCRIPT);
  if (!file_info_readable(script.path)) {
    tray_log(DEFAULTS_NO_SCRIPT_LOG);
    return;
  }
  state.last_tuning_prompt.store(now);
  tray_log(DEFAULTS_LAUNCH_LOG);
  // PowerShell shows the consent prompt and returns without waiting for the
  // script; a refusal changes nothing here.
  run_hidden(tuning_launch_line(script.command_text), TUNING_LAUNCH_TIMEOUT_MS);
}

}  // namespace

void check_network_defaults(TrayState& state) {
  if (!setting_enabled("enforce_defaults")) return;
  std::lock_guard<Mutex> one_at_a_time(g_one_check_at_a_time);
  const CaptureFile cc = program_folder_file(ENFORCE_CC_FILE);
  const CaptureFile webrtc = program_folder_file(ENFORCE_WEBRTC_FILE);
  const bool defaults_hold = network_defaults_hold(
      cc.command_text, webrtc.command_text,
      [&cc](const std::string& line) { return run_captured_query(line, cc); },
      [&webrtc](const std::string& line) { return run_captured_query(line, webrtc); });
  if (defaults_hold) {
    tray_log(DEFAULTS_VERIFIED_LOG);
    return;
  }
  handle_drift(state);
}

}  // namespace qw
