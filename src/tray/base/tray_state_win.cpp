/*
 * Signals the tray's other threads: two functions set a thread's event, the third posts a window
 * message.
 */
#include "tray/base/tray_state_win.hpp"

#include "tray/base/tray_constants.hpp"

namespace qw {

static_assert(sizeof(NOTIFYICONDATAW) == 976, "the shell expects the full NOTIFYICONDATAW");

void wake_checker(TrayShellObjects& shell) {
  if (HANDLE wake = shell.checker_wake.load()) ::SetEvent(wake);
}

void wake_route_watcher(TrayShellObjects& shell) {
  if (HANDLE wake = shell.route_wake.load()) ::SetEvent(wake);
}

// Posted rather than sent, so the caller does not wait.
void post_tray_refresh(HWND window) { ::PostMessageW(window, WM_TRAY_REFRESH_ID, 0, 0); }

}  // namespace qw
