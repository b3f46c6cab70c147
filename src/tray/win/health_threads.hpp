// The tray's health workers: the exit-IP checker and the sing-box watcher.
// Both run forever and report to the window only by WM_TRAY_REFRESH.
#pragma once

#include <windows.h>

namespace qw {

void exit_ip_checker_main(HWND window);
void sing_box_watcher_main(HWND window);

}  // namespace qw
