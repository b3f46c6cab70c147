// The tuning run: the script's elevated command line, its log texts and the
// run itself (freeze, script, verification, thaw) behind injected seams, so
// that it runs natively in tests. tuning_win.cpp binds the seams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tray/shell/tray_state.hpp"

namespace qw {

inline constexpr unsigned TUNING_SCRIPT_TIMEOUT_MS = 120000;
inline constexpr int TUNING_VERIFY_ATTEMPTS = 30;
inline constexpr unsigned TUNING_VERIFY_PAUSE_MS = 2000;

inline constexpr const char* TUNING_SCRIPT_MISSING_LINE =
    "[tuning] apply-tuning.cmd not found next to the exe \u2014 skipping";
inline constexpr const char* TUNING_BUSY_LINE =
    "[tuning] another action in progress \u2014 skipping";

// powershell -NoProfile -Command "Start-Process -Verb RunAs -Wait -FilePath
// '{script}'", the path's single quotes doubled so it cannot end its string.
std::string tuning_command_line(std::string_view script_path);

// "[tuning] script finished (rc={rc})", rc as a signed 32-bit number.
std::string tuning_finished_line(std::uint32_t rc);

struct TuningSeams {
  std::function<void(std::string_view)> log;
  // Detects the matched apps and freezes those still matched; how many were frozen.
  std::function<std::size_t()> freeze_matched;
  std::function<std::uint32_t(const std::string& line, unsigned timeout_ms)> run_hidden;
  std::function<std::optional<std::string>()> probe;  // probe_exit_ip, no cache
  std::function<void(unsigned ms)> sleep;
  std::function<void()> resume_frozen;
  // Lets go of the frozen apps without resuming them: they stay frozen.
  std::function<void()> leave_frozen;
  std::function<void()> post_refresh;
};

// The whole run, action_busy held; it is released (after a refresh) on
// every path, a thrown exception included.
void run_tuning(TrayState& state, const std::string& script_path, const TuningSeams& seams);

}  // namespace qw
