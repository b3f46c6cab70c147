// The guard's notifications, shown from the tray icon.
#pragma once

#include "tray/base/tray_state_win.hpp"

namespace qw {

// Window thread, once a second: shows the burst that is due, when the
// setting notify is on (a burst that falls due while it is off is dropped).
void show_due_notice(const Tray& tray);

}  // namespace qw
