// The tuning run: the script's elevated command line, its log texts and the
// run itself (freeze, script, verification, thaw) behind injected seams, so
// that it runs natively in tests. tuning_win.cpp binds the seams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "tray/base/tray_state.hpp"
#include "tray/health/verify_exit.hpp"

namespace qw {

inline constexpr unsigned TUNING_SCRIPT_TIMEOUT_MS = 120000;

inline constexpr const char* TUNING_SCRIPT_MISSING_LINE =
    "[tuning] apply-tuning.cmd not found next to the exe \u2014 skipping";
inline constexpr const char* TUNING_BUSY_LINE =
    "[tuning] another action in progress \u2014 skipping";
inline constexpr const char* TUNING_VERIFIED_LINE =
    "[tuning] tunnel verified up \u2014 claude resumed";
inline constexpr const char* TUNING_VERIFIED_OFF_LINE =
    "[tuning] tunnel verified up \u2014 the proxy is off, claude stays frozen until it is "
    "switched on";

// powershell -NoProfile -Command "Start-Process -Verb RunAs -Wait -FilePath
// '{script}'", the path's single quotes doubled so it cannot end its string.
std::string tuning_command_line(std::string_view script_path);

// "[tuning] script finished (rc={rc})", rc as a signed 32-bit number.
std::string tuning_finished_line(std::uint32_t rc);

struct TuningSeams {
  std::function<void(std::string_view)> log;
  // Freezes the matched apps of a fresh enumeration until the next
  // verified-on; how many are held.
  std::function<std::size_t()> freeze_matched;
  std::function<std::uint32_t(const std::string& line, unsigned timeout_ms)> run_hidden;
  VerifySeams verify;
  // The run's hold ends: thaws the frozen apps when they may run free now;
  // how many.
  std::function<std::size_t()> thaw_when_free;
  std::function<void()> post_refresh;
};

// The whole run, action_busy held; it is released (after a refresh) on
// every path, a thrown exception included. tuning_running is set for the
// run, so the guard leaves what it froze frozen; apps left frozen stay in
// the frozen registry and thaw at the next verified-on.
void run_tuning(TrayState& state, const std::string& script_path, const TuningSeams& seams);

}  // namespace qw
