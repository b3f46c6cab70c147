// The sing-box watcher: follows sing-box.exe forever and reports to the
// window only by WM_TRAY_REFRESH.
#pragma once

#include "tray/base/tray_state_win.hpp"

namespace qw {

void sing_box_watcher_main(Tray tray);

}  // namespace qw
