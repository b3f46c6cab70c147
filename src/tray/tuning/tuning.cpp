#include "tray/tuning/tuning.hpp"

#include "core/quoting.hpp"
#include "tray/tunnel/tunnel_control.hpp"
#include "tray/guard/auto_enable.hpp"
#include "tray/menu/action_release.hpp"

namespace qw {
namespace {

// Up to 30 probes, 2 s apart, until the exit IP is the pinned one (the
// auto-enable's rule: byte for byte, and an empty pin never verifies).
bool wait_for_pinned_exit_ip(const std::string& expected, const TuningSeams& seams) {
  for (int attempt = 0; attempt < TUNING_VERIFY_ATTEMPTS; ++attempt) {
    seams.sleep(TUNING_VERIFY_PAUSE_MS);
    if (exit_ip_verified(expected, seams.probe())) return true;
  }
  return false;
}

}  // namespace

std::string tuning_command_line(std::string_view script_path) {
  return run_elevated_command_line(script_path, /*wait=*/true);
}

std::string tuning_finished_line(std::uint32_t rc) {
  return "[tuning] script finished (rc=" + std::to_string(static_cast<std::int32_t>(rc)) + ")";
}

void run_tuning(TrayState& state, const std::string& script_path, const TuningSeams& seams) {
  const ActionRelease release(state.action_busy, seams.post_refresh);
  seams.log("[tuning] apply: tuning script + tunnel restart (UAC)");
  // Frozen before the script takes the tunnel down, so nothing leaks while
  // it restarts.
  const std::size_t frozen = seams.freeze_matched();
  seams.log(tuning_finished_line(
      seams.run_hidden(tuning_command_line(script_path), TUNING_SCRIPT_TIMEOUT_MS)));
  if (wait_for_pinned_exit_ip(state.pinned_exit_ip.get(), seams)) {
    seams.resume_frozen();
    seams.log("[tuning] tunnel verified up \u2014 claude resumed");
    return;
  }
  seams.log(frozen == 0 ? "[tuning] tunnel did NOT come back"
                        : "[tuning] tunnel did NOT come back \u2014 claude left suspended (safe)");
  seams.leave_frozen();
}

}  // namespace qw
