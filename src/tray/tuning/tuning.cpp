#include "tray/tuning/tuning.hpp"

#include "tray/base/action_release.hpp"
#include "tray/base/elevated_launch.hpp"
#include "tray/base/scoped_flag.hpp"

namespace qw {

std::string tuning_command_line(std::string_view script_path) {
  return run_elevated_command_line(script_path, /*wait=*/true);
}

std::string tuning_finished_line(std::uint32_t rc) {
  return "[tuning] script finished (rc=" + std::to_string(static_cast<std::int32_t>(rc)) + ")";
}

void run_tuning(TrayState& state, const std::string& script_path, const TuningSeams& seams) {
  const ActionRelease release(state.action_busy, seams.post_refresh);
  // The run's hold on its frozen apps lasts as long as the run, whatever way
  // it ends.
  const ScopedFlag running(state.tuning_running, /*set_now=*/true);
  seams.log("[tuning] apply: tuning script + tunnel restart (UAC)");
  // Frozen before the script takes the tunnel down, so nothing leaks while
  // it restarts.
  const std::size_t frozen = seams.freeze_matched();
  seams.log(tuning_finished_line(
      seams.run_hidden(tuning_command_line(script_path), TUNING_SCRIPT_TIMEOUT_MS)));
  if (verify_exit_ip(state.reading, state.pinned_exit_ip.get(), seams.verify)) {
    const std::size_t thawed = seams.thaw_when_free();
    seams.log(frozen != 0 && thawed == 0 ? TUNING_VERIFIED_OFF_LINE : TUNING_VERIFIED_LINE);
    return;
  }
  seams.log(frozen == 0 ? "[tuning] tunnel did NOT come back"
                        : "[tuning] tunnel did NOT come back \u2014 claude left suspended (safe)");
}

}  // namespace qw
