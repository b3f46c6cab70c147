// The ON/OFF toggle on Windows: the request on the window thread (a left
// click, menu item 10) and its one-shot worker.
#pragma once

#include "tray/base/tray_state_win.hpp"

namespace qw {

// Window thread only. Returns at once; the worker closes the matched apps
// and stops the tunnel, or starts it, and reports back with WM_TRAY_REFRESH.
// A user's toggle also ends a timed OFF.
void request_toggle(const Tray& tray);
// The same toggle without touching a timed OFF; true when its worker started.
bool start_toggle(const Tray& tray);

}  // namespace qw
