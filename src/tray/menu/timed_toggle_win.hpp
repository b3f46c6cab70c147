// The timed OFF on the window thread: its start from the menu, and the
// once-a-second look at its end, which switches the proxy ON by itself
// (the same ON as a click, with its verification and frozen apps).
#pragma once

#include <cstdint>

#include "tray/base/tray_state_win.hpp"

namespace qw {

// Window thread. An OFF like a click's, ended by an ON after secs; nothing
// when the toggle would turn the proxy ON or another action runs.
void request_timed_off(const Tray& tray, std::int64_t secs);
// Window thread, once a second: follows the end-time file (a restart, a
// file changed from outside) and switches ON once the time is up.
void follow_timed_off(const Tray& tray);
// Window thread: a user's ON or OFF ends the timed OFF.
void cancel_timed_off(const Tray& tray);

}  // namespace qw
