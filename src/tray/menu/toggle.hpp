// The ON/OFF toggle: the direction rule, the request on the window thread
// and the worker's two flows, behind injected seams so that both run
// natively in tests. The Windows layer (toggle_win.cpp) binds the seams.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "tray/base/display_state.hpp"
#include "tray/base/tray_state.hpp"

namespace qw {

enum class ToggleDirection : std::uint8_t { On, Off };

// OFF when the user wants the proxy on and the display does not show Off;
// otherwise ON, so a proxy that should be on but shows OFF (sing-box died)
// is switched on again.
ToggleDirection toggle_direction(bool marked_off, DisplayState display);

inline constexpr const char* TOGGLE_IGNORED_LINE =
    "toggle: ignored \u2014 another toggle already in progress";

struct ToggleRequestSeams {
  std::function<bool()> marked_off;  // proxy_marked_off
  std::function<std::int64_t()> now;
  std::function<void()> write_off;  // write_proxy_state(false)
  std::function<void()> post_refresh;
  // Starts the worker for this direction; false when its thread could not start.
  std::function<bool(ToggleDirection)> start_worker;
  std::function<void(std::string_view)> log;
};

// Window thread. Wins action_busy or logs the "ignored" line; an OFF closes
// the OFF gate and writes "off" here, before the worker starts, an ON only
// opens the turning-on window (its worker writes "on"). True when a worker
// was started; when none could start, action_busy is free again.
bool request_toggle_with(TrayState& state, const ToggleRequestSeams& seams);

struct ToggleWorkerSeams {
  std::function<void(std::string_view)> log;
  std::function<bool(std::string_view)> setting_enabled;
  std::function<unsigned()> fast_kill;  // fast_kill_matched
  // True for the one caller that flips asked_latch from false to true.
  std::function<bool()> win_asked_latch;
  std::function<void()> keep_closed_question;  // returns at once
  std::function<void()> start_slow_kill;       // on its own thread
  std::function<void()> stop_tunnel;
  std::function<void()> write_on;              // write_proxy_state(true)
  std::function<void()> start_defaults_check;  // on its own thread
  std::function<void()> start_tunnel;
  std::function<void()> wake_checker;
  std::function<void()> post_refresh;
};

// The toggle worker: the flow of the direction, then the finish (log,
// refresh, action_busy released). action_busy is released and the icon
// refreshed also when a seam throws; the exception goes on to the caller.
void run_toggle_worker(TrayState& state, ToggleDirection direction, const ToggleWorkerSeams& seams);

std::string toggle_fast_killed_line(unsigned count);

}  // namespace qw
