/*
 * Holds the tray's two shared records, each built on first use, and the calls that signal checker
 * and window.
 */
#include "tray/tray_constants.hpp"
#include "tray/win/tray_shell_objects.hpp"

namespace qw {

static_assert(sizeof(NOTIFYICONDATAW) == 976, "the shell expects the full NOTIFYICONDATAW");

TrayState& tray_state() {
  static TrayState state;
  return state;
}

TrayShellObjects& tray_shell() {
  static TrayShellObjects shell;
  return shell;
}

void wake_checker() {
  if (HANDLE wake = tray_shell().checker_wake.load()) ::SetEvent(wake);
}

// Posted, not sent, so the calling thread never waits for the redraw.
void post_tray_refresh(HWND window) { ::PostMessageW(window, WM_TRAY_REFRESH_ID, 0, 0); }

}  // namespace qw
