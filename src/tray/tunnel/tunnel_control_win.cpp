#include "tray/tunnel/tunnel_control_win.hpp"

#include <windows.h>

#include <cstdint>
#include <string>

#include "core/domain/process_list_win.hpp"
#include "core/domain/state_files_win.hpp"
#include "core/domain/suite_names.hpp"
#include "core/support/child_process_win.hpp"
#include "tray/base/tray_constants.hpp"
#include "tray/base/tray_log_win.hpp"
#include "tray/tunnel/tunnel_control.hpp"

namespace qw {
namespace {

bool sing_box_exists() { return !find_pids_by_image(TUNNEL_IMAGE).empty(); }

// Shows a code such as 0xFFFFFFFF as -1 instead of 4294967295.
std::string signed_rc(std::uint32_t rc) { return std::to_string(static_cast<std::int32_t>(rc)); }

// A line that cannot be built (the name holds a line break, which would cut
// cmd's command short and so name some other task) is not run at all.
std::uint32_t run_line(const std::optional<std::string>& line, unsigned timeout_ms) {
  return line ? run_hidden(*line, timeout_ms) : CHILD_NOT_CREATED;
}

}  // namespace

void start_tunnel() {
  tray_log("start: schtasks /Run");
  const std::string task = tunnel_task_name();
  const std::optional<std::string> line = start_command_line(task);
  if (!line) {
    tray_log("start: task name holds a line break \u2014 not run");
    return;
  }
  const std::uint32_t rc = run_hidden(*line, SCHTASKS_TIMEOUT_MS);
  if (rc == 0) return;
  // A failed schtasks does not matter if the tunnel is already up, and this check spares the user
  // a needless UAC prompt.
  if (sing_box_exists()) {
    tray_log("start: schtasks rc=" + signed_rc(rc) + " but sing-box already running \u2014 ok");
    return;
  }
  tray_log("start: schtasks rc=" + signed_rc(rc) + ", UAC fallback");
  run_line(start_elevated_command_line(task), SCHTASKS_TIMEOUT_MS);
}

void stop_tunnel() {
  tray_log("stop: schtasks /End + taskkill");
  const std::string task = tunnel_task_name();
  const std::optional<std::string> end_line = end_command_line(task);
  if (!end_line) tray_log("stop: task name holds a line break \u2014 schtasks /End not run");
  // Without a line this does nothing, and the kill below still goes ahead because it works by
  // image name.
  run_line(end_line, SCHTASKS_TIMEOUT_MS);
  run_hidden(kill_sing_box_command_line(), TASKKILL_TIMEOUT_MS);
  ::Sleep(KILL_SETTLE_MS);
  // Checked after the pause, since a process that was just killed can stay listed for a moment.
  if (sing_box_exists()) {
    tray_log("stop: still alive \u2014 UAC fallback");
    run_line(stop_elevated_command_line(task), ELEVATED_STOP_TIMEOUT_MS);
    ::Sleep(KILL_SETTLE_MS);
  }
  // Looks again so that the logged result covers both the plain and the elevated attempt.
  if (sing_box_exists()) {
    tray_log("stop: FAILED \u2014 sing-box still running (tunnel still up!)");
  } else {
    tray_log("stop: sing-box stopped");
  }
}

}  // namespace qw
