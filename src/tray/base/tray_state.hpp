// TrayState: the one process-wide record that the tray's window thread and
// its workers share. Every field is atomic or guarded by its own lock; no
// code holds one of these locks while taking another. The Windows-typed
// fields (notification data, icons, the checker's wake event, the
// "TaskbarCreated" id) live beside it in tray/base/tray_state_win.hpp.
#pragma once

#include <atomic>
#include <cstdint>

#include "tray/base/display_state.hpp"
#include "tray/base/exit_reading.hpp"
#include "tray/base/ipv6_reading.hpp"
#include "tray/base/keep_closed_choice.hpp"
#include "tray/base/locked_text.hpp"
#include "tray/base/notices.hpp"
#include "tray/base/off_request.hpp"
#include "tray/base/timed_off.hpp"

namespace qw {

struct TrayState {
  // Written by: the exit-IP checker after every cycle; the sing-box watcher
  // (Off when sing-box.exe disappears); the guard's re-check.
  // Read by: icon and tooltip, menu and toggle, guard.
  std::atomic<DisplayState> display_state{DisplayState::Unverified};

  // Written by: the sing-box watcher only.
  // Read by: the exit-IP checker, icon and tooltip, guard.
  std::atomic<SingBoxState> sing_box_state{SingBoxState::NotObserved};

  // Last probed exit IP, or "<no connectivity>".
  // Written by: the exit-IP checker. Read by: icon and tooltip.
  LockedText last_exit_ip;

  // The pinned exit IP as read once at start-up (empty when none).
  // Written by: start-up only, before any thread starts.
  // Read by: the exit-IP checker, "--state-once", guard, auto-enable, tuning.
  LockedText pinned_exit_ip;

  // An ON request waits for verification.
  // Written by: the toggle (true for ON, false for OFF); the exit-IP checker
  // (false once On is verified). Read by: icon and tooltip, checker, kicker,
  // guard.
  std::atomic<bool> turning_on{false};
  // Unix second of the ON request; the window is open while
  // now - turning_on_since < 60. Written by: the toggle when turning ON.
  // Read by: icon and tooltip, checker, kicker, guard.
  std::atomic<std::int64_t> turning_on_since{0};

  // At most one toggle, tuning run or auto-enable at a time. Whoever
  // exchanges it from false to true owns it and stores false when done.
  std::atomic<bool> action_busy{false};

  // The user's OFF, so the checker does not write "on" over it: closed from
  // an OFF request until the next ON request. Written by: start-up (closed
  // when the intent file says "off"), the toggle (OFF on the window thread
  // before "off" is written; ON in its worker before "on" is), the
  // auto-enable (ON). Read by: the exit-IP checker.
  OffRequestGate off_request;

  // The tunnel epoch and the last exit-IP reading measured against it.
  // Changes marked by: the sing-box watcher (the tunnel process started or
  // ended), the toggle (ON and OFF requests), the auto-enable (its ON), the
  // route watcher (the route out changed), the window thread (a sleep or a
  // wake, WM_POWERBROADCAST).
  // Readings offered by: every probe of the tray (the exit-IP checker, the
  // guard's re-check, the auto-enable's and the tuning run's verification).
  // Read by: the guard, and the workers that verify.
  ReadingRecord reading;

  // A sleep or a wake marked a tunnel change that the shared cache has yet
  // to learn of, and the checker is to probe at once. Written by: the window
  // thread (true, at WM_POWERBROADCAST); the route watcher (false by
  // exchange, before it marks the cache and wakes the checker). Read by: the
  // route watcher.
  std::atomic<bool> path_change_due{false};
  // From a suspend to the next wake: no reading frees an app meanwhile.
  // Written by: the window thread (WM_POWERBROADCAST). Read by: the guard.
  std::atomic<bool> asleep{false};
  // The pinned IPv6 exit as read once at start-up (empty when none).
  // Written by: start-up only, before any thread starts.
  // Read by: the exit-IP checker, guard, re-check, icon and tooltip.
  LockedText pinned_exit_ipv6;

  // The last IPv6 exit reading, measured against the epoch of `reading`.
  // Offered by: the IPv6 feed's cycle. Checking switched by: the exit-IP
  // checker (the ipv6_check setting, every cycle). Read by: the checker,
  // guard, re-check, icon and tooltip.
  Ipv6ReadingRecord reading_v6;

  // An auto-enable worker waits for its verification.
  // Written by: auto_enable (true before its worker starts) and the worker
  // (false at its end). Read by: the guard.
  std::atomic<bool> auto_enable_verifying{false};
  // A tuning run holds its frozen apps until its own verification.
  // Written by: the tuning worker (true before it freezes, false at its
  // end). Read by: the guard.
  std::atomic<bool> tuning_running{false};

  // The notification-area icon is believed present.
  // Written and read by: the window thread only (icon refresh, re-add).
  bool icon_added = false;
  // Display state last pushed to the shell; 255 means never.
  // Written and read by: the window thread only (icon refresh).
  std::uint8_t last_shown_state = 255;
  // The timed OFF as timed-off-until.txt holds it, counted since it was
  // read. Written by: the window thread only (the timed OFF's start, its
  // once-a-second follow-up, a user's ON or OFF). Read by: the window
  // thread (those and the tooltip).
  TimedOffClock timed_off;

  // Unix second of the last elevated tuning launch by the defaults check; 0
  // until the first, so the first drift after a start always prompts. Kept
  // in memory only.
  // Written and read by: the defaults check (one at a time, under its own
  // lock; callers are the toggle's defaults worker and the auto-enable).
  std::atomic<std::int64_t> last_tuning_prompt{0};

  // Close matched apps again while the proxy is off, or allow them (the
  // next detection auto-enables). Written by: the keep-closed question's
  // answer; the guard's reset pass (back to KeepClosed). Read by: the guard.
  std::atomic<KeepClosedChoice> keep_closed_choice{KeepClosedChoice::KeepClosed};
  // The keep-closed question was started in this off period. Set by atomic
  // exchange by the guard and the toggle worker (whoever wins asks);
  // cleared by the guard's reset pass.
  std::atomic<bool> asked_latch{false};
  // An auto-enable was started in this off period. Written by: auto_enable
  // on the guard thread (true when its worker starts); the guard's reset
  // pass (false). Read by: the guard pass and the DNS watch.
  std::atomic<bool> auto_enable_latch{false};
  // Unix second of the guard's last exit-IP re-check.
  // Written and read by: the guard thread only.
  std::atomic<std::int64_t> last_guard_recheck{0};
  // A re-check probe runs. Set by: the guard (by exchange, when it starts
  // one). Cleared by: the re-check worker at its end.
  std::atomic<bool> recheck_in_flight{false};
  // What the guard did, for a notification.
  // Noted by: the guard (closes, freezes, thaws), the sing-box watcher (a
  // drop while the proxy is on), the toggle (the user's OFF quiets it), the
  // auto-enable and the tuning run (their thaws, through thaw_when_free).
  // Taken by: the window thread, once a second.
  NoticeBox notices;
  // The frozen processes are kept beside this record, in
  // tray/apps/frozen_set_win.hpp (they are Windows handles).
};

// The ON request's window: a request waits and is less than 60 s old. The
// checker probes fast and past the cache inside it, the icon is amber, the
// guard holds the apps frozen and the kicker wakes the checker sooner.
bool turning_on_window_open(bool turning_on, std::int64_t turning_on_since, std::int64_t now);
bool turning_on_window_open(const TrayState& state, std::int64_t now);

// What the last IPv6 reading says now against the IPv6 pin, and the address
// of a fresh bypass (empty when none).
Ipv6Kind ipv6_kind(const TrayState& state);
std::string ipv6_bypass_address(const TrayState& state);

}  // namespace qw
