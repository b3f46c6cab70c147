// The exit-IP checker: runs forever and reports to the window only by
// WM_TRAY_REFRESH.
#pragma once

#include "tray/base/tray_state_win.hpp"

namespace qw {

void exit_ip_checker_main(Tray tray);

}  // namespace qw
