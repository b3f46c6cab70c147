#include "tray/win/tray_window.hpp"

#include "core/console.hpp"
#include "tray/tray_constants.hpp"
#include "tray/win/fatal_hook.hpp"
#include "tray/win/tray_icon.hpp"
#include "tray/win/tray_log.hpp"
#include "tray/win/tray_shell_objects.hpp"

namespace qw {
namespace {

// The timer is a watchdog: it re-adds an icon that the shell lost within 5 s.
void on_watchdog_timer(HWND window) {
  if (!tray_state().icon_added) refresh_tray_icon(window);
}

// The ON/OFF toggle attaches here.
void on_left_click(HWND) {}

// The context menu attaches here.
void on_right_click(HWND) {}

void on_tray_callback(HWND window, LPARAM mouse_message) {
  switch (mouse_message) {
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
      on_left_click(window);
      break;
    case WM_RBUTTONUP:
      on_right_click(window);
      break;
    default:
      break;
  }
}

// The shell was restarted and forgot every icon: add ours back as it is.
void on_taskbar_created() { readd_tray_icon_silently(); }

void on_destroy() {
  tray_log("wndproc: WM_DESTROY \u2014 exiting");
  delete_tray_icon();
  ::PostQuitMessage(0);
}

LRESULT dispatch(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_TIMER:
      on_watchdog_timer(window);
      return 0;
    case WM_TRAY_CALLBACK_ID:
      on_tray_callback(window, lparam);
      return 0;
    case WM_TRAY_REFRESH_ID:
      refresh_tray_icon(window);
      return 0;
    case WM_DESTROY:
      on_destroy();
      return 0;
    default:
      break;
  }
  const UINT taskbar_created = tray_shell().taskbar_created_msg;
  if (taskbar_created != 0 && message == taskbar_created) {
    on_taskbar_created();
    return 0;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

LRESULT CALLBACK tray_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  try {
    return dispatch(window, message, wparam, lparam);
  } catch (...) {
    // A failure on the window thread ends the program.
    log_current_exception_as_panic("window procedure");
    ::TerminateProcess(::GetCurrentProcess(), 3);
    return 0;
  }
}

}  // namespace

HWND create_tray_window(HINSTANCE instance) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(WNDCLASSEXW);
  wc.lpfnWndProc = tray_window_proc;
  wc.hInstance = instance;
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = TRAY_WINDOW_CLASS;
  if (::RegisterClassExW(&wc) == 0) {
    write_stderr("RegisterClassExW failed\n");
    return nullptr;
  }
  // A plain top-level window, never shown: message-only windows do not get
  // the "TaskbarCreated" broadcast.
  HWND window = ::CreateWindowExW(0, TRAY_WINDOW_CLASS, TRAY_WINDOW_TITLE, 0, 0, 0, 0, 0, nullptr,
                                  nullptr, instance, nullptr);
  if (window == nullptr) write_stderr("CreateWindowExW failed\n");
  return window;
}

}  // namespace qw
