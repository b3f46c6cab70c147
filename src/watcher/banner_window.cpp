/*
 * Decides from the given times and flags whether the banner shows, hides or is raised; the window
 * procedure supplies the clock and acts on the answer.
 */
#include "watcher/banner_window.hpp"

#include "watcher/watcher_constants.hpp"

namespace qw {

bool banner_should_show(std::int64_t now, std::int64_t snooze_until,
                        std::int64_t start_quiet_until, std::uint64_t wparam) {
  // The deadline itself is outside the snooze: at now == snooze_until the banner may show.
  if (now < snooze_until) return false;
  if ((wparam & 0xFF) == 0) return false;
  return now >= start_quiet_until;
}

std::int64_t snooze_deadline(std::int64_t now) { return now + SNOOZE_SECS; }

std::int64_t start_quiet_deadline(std::int64_t start) { return start + START_QUIET_SECS; }

TimerAction timer_action(bool visible, bool banner_enabled) {
  // A hidden banner stays hidden, so the timer cannot cut a snooze short.
  if (!visible) return TimerAction::Nothing;
  return banner_enabled ? TimerAction::RaiseTopmost : TimerAction::Hide;
}

}  // namespace qw
