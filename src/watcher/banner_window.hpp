// When the banner window shows itself, as functions of the clock.
#pragma once

#include <cstdint>

namespace qw {

// On WM_APP_STATE: shown only for a non-zero state (low byte of wparam)
// outside the snooze and the start-up quiet period.
bool banner_should_show(std::int64_t now, std::int64_t snooze_until,
                        std::int64_t start_quiet_until, std::uint64_t wparam);

// The end of a snooze started by a left click at now.
std::int64_t snooze_deadline(std::int64_t now);

std::int64_t start_quiet_deadline(std::int64_t start);

enum class TimerAction { Nothing, RaiseTopmost, Hide };

// On the 5 s timer: keep a visible banner on top, or hide it once the
// "banner" setting is off.
TimerAction timer_action(bool visible, bool banner_enabled);

}  // namespace qw
