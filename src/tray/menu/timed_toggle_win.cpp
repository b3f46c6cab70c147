/*
 * Switches the proxy OFF for a set time and back ON when that time is up. The end time lives in a
 * file and, while it counts down, in the clock of the tray state; the once-a-second look reads the
 * file, sets the clock anew when the two differ, and then asks for a tooltip refresh or the ON.
 * Both switches go through start_toggle, because request_toggle would cancel the timed OFF.
 */
#include "tray/menu/timed_toggle_win.hpp"

#include <windows.h>

#include <string>

#include "core/domain/state_files_win.hpp"
#include "core/support/text.hpp"
#include "tray/base/timed_off.hpp"
#include "tray/base/timed_off_win.hpp"
#include "tray/base/tray_log_win.hpp"
#include "tray/menu/toggle.hpp"
#include "tray/menu/toggle_win.hpp"

namespace qw {
namespace {

std::uint64_t mono_ms() { return static_cast<std::uint64_t>(::GetTickCount64()); }

// The tooltip shows minutes, and seconds in the last one: refreshed when
// that text changes. Window thread only.
std::int64_t shown_step = -1;

// With 59 seconds left the step is 59, with 60 it is 61, and from 61 to 120 it is 62: adding 60
// keeps the minute steps apart from the second steps.
std::int64_t tooltip_step(std::int64_t left) { return left < 60 ? left : 60 + (left + 59) / 60; }

// The file has to go together with the clock, or the next follow_timed_off would read it and start
// counting again.
void end_clock(const Tray& tray) {
  tray.state.timed_off = {};
  remove_timed_off_file();
  shown_step = -1;
}

}  // namespace

void request_timed_off(const Tray& tray, std::int64_t secs) {
  if (toggle_direction(proxy_marked_off(), tray.state.display_state.load()) != ToggleDirection::Off) {
    return;
  }
  // The end time is written only after the toggle has started, so a refused one leaves no
  // countdown behind.
  if (!start_toggle(tray)) return;
  const std::int64_t until = unix_now() + secs;
  if (!write_timed_off_until(until)) {
    tray_log("[timed-off] timed-off-until.txt cannot be written \u2014 the proxy stays OFF");
    return;
  }
  tray.state.timed_off = timed_off_from(until, unix_now(), mono_ms());
  tray_log(concat({"[timed-off] proxy OFF until ", std::to_string(until)}));
  post_tray_refresh(tray.window);
}

void follow_timed_off(const Tray& tray) {
  TimedOffClock& clock = tray.state.timed_off;
  const std::optional<std::int64_t> until = read_timed_off_until();
  // Without an end time there is nothing to switch: only the countdown is dropped, and the proxy
  // stays as it is.
  if (!until) {
    if (clock.active) {
      clock = {};
      shown_step = -1;
      post_tray_refresh(tray.window);
    }
    return;
  }
  // New to this run (a restart) or changed from outside: counted from now.
  if (!clock.active || clock.until != *until) clock = timed_off_from(*until, unix_now(), mono_ms());
  const std::int64_t left = timed_off_left(clock, unix_now(), mono_ms());
  if (left > 0) {
    if (tooltip_step(left) != shown_step) {
      shown_step = tooltip_step(left);
      post_tray_refresh(tray.window);
    }
    return;
  }
  // A toggle here could turn a proxy that is no longer marked off OFF again.
  if (!proxy_marked_off()) {
    end_clock(tray);
    tray_log("[timed-off] time is up and the proxy is already ON");
    post_tray_refresh(tray.window);
    return;
  }
  // Another action holds the flag: the next second tries again.
  if (tray.state.action_busy.load()) return;
  tray_log("[timed-off] time is up \u2014 turning the proxy ON");
  // When no worker started, the clock and the file stay, and the next second tries again.
  if (start_toggle(tray)) end_clock(tray);
}

void cancel_timed_off(const Tray& tray) {
  // After a restart the file can hold an end time before the clock is active, so both are looked
  // at.
  if (!tray.state.timed_off.active && !read_timed_off_until()) return;
  end_clock(tray);
  tray_log("[timed-off] cancelled by the user's ON or OFF");
}

}  // namespace qw
