#include "tray/app/tray_window_win.hpp"

#include <windowsx.h>

#include "core/support/console_win.hpp"
#include "tray/base/fatal_hook_win.hpp"
#include "tray/base/tray_constants.hpp"
#include "tray/base/tray_log_win.hpp"
#include "tray/base/tray_state_win.hpp"
#include "tray/health/route_watch.hpp"
#include "tray/icon/notice_balloon_win.hpp"
#include "tray/icon/tray_icon_win.hpp"
#include "tray/menu/timed_toggle_win.hpp"
#include "tray/menu/toggle_win.hpp"
#include "tray/menu/tray_menu_win.hpp"

namespace qw {
namespace {

static_assert(WM_TRAY_CALLBACK_ID == WM_APP + 5);
static_assert(WM_TRAY_REFRESH_ID == WM_APP + 6);

// The timer is a watchdog: it re-adds an icon that the shell lost within 5 s.
void on_watchdog_timer(const Tray& tray) {
  if (!tray.state.icon_added) refresh_tray_icon(tray);
}

// Once a second: the timed OFF's end and the guard's notifications.
void on_second_timer(const Tray& tray) {
  follow_timed_off(tray);
  show_due_notice(tray);
}

void on_timer(const Tray& tray, WPARAM id) {
  if (id == SECOND_TIMER_ID) {
    on_second_timer(tray);
  } else {
    on_watchdog_timer(tray);
  }
}

// A double click arrives as up, double-click, up: the first starts the
// toggle, the later ones find it running and are logged as ignored.
void on_left_click(const Tray& tray) { request_toggle(tray); }

void on_right_click(const Tray& tray) { show_tray_menu(tray); }

// The icon chosen with the mouse or, from the keyboard (Win+B, the arrows),
// with Enter or the space bar: what a left click does.
void on_select(const Tray& tray) { request_toggle(tray); }

// The context-menu key, Shift+F10 or a right click: the menu opens where the
// shell anchors it, at the icon.
void on_context_menu(const Tray& tray, WPARAM anchor) {
  const POINT at{GET_X_LPARAM(anchor), GET_Y_LPARAM(anchor)};
  show_tray_menu(tray, &at);
}

// Version 4: the event in the low word of lParam, the anchor in wParam.
void on_tray_event(const Tray& tray, WPARAM anchor, LPARAM event) {
  switch (LOWORD(event)) {
    case NIN_SELECT:
    case NIN_KEYSELECT:
    case WM_LBUTTONDBLCLK:
      on_select(tray);
      break;
    case WM_CONTEXTMENU:
      on_context_menu(tray, anchor);
      break;
    default:
      break;
  }
}

// A shell that did not take version 4 sends the mouse message itself.
void on_tray_mouse(const Tray& tray, LPARAM mouse_message) {
  switch (mouse_message) {
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
      on_left_click(tray);
      break;
    case WM_RBUTTONUP:
      on_right_click(tray);
      break;
    default:
      break;
  }
}

// The path out may be another when the machine runs again: a sleep counts
// as a tunnel change (the guard holds the apps at its next pass, before the
// system sleeps, and no reading frees them until the wake) and so does the
// wake, whose fresh probe alone may free them. The route watcher marks the
// cache and wakes the checker.
LRESULT on_power_broadcast(const Tray& tray, WPARAM event) {
  if (event != PBT_APMSUSPEND && event != PBT_APMRESUMEAUTOMATIC) return TRUE;
  // The mark first: at a wake, no pass may see the sleep ended while a
  // reading from before it still counts.
  tray.state.reading.mark_tunnel_change();
  tray.state.asleep.store(event == PBT_APMSUSPEND);
  tray.state.path_change_due.store(true);
  wake_route_watcher(tray.shell);
  tray_log(event == PBT_APMSUSPEND ? SUSPEND_LINE : RESUME_LINE);
  return TRUE;
}

void on_tray_callback(const Tray& tray, WPARAM wparam, LPARAM lparam) {
  if (tray.shell.version4) {
    on_tray_event(tray, wparam, lparam);
  } else {
    on_tray_mouse(tray, lparam);
  }
}

// Display or system settings changed: the notification area's icon size or
// the contrast mode may have too.
void on_display_settings(const Tray& tray) { redraw_tray_icons(tray); }

// The DPI of the window's monitor changed: wParam holds the new one.
void on_dpi_changed(const Tray& tray, WPARAM dpi) { redraw_tray_icons(tray, LOWORD(dpi)); }

// The shell was restarted and forgot every icon: add ours back as it is,
// drawn for the new taskbar's size.
void on_taskbar_created(const Tray& tray) {
  readd_tray_icon_silently(tray.shell);
  redraw_tray_icons(tray);
}

void on_destroy(const Tray& tray) {
  tray_log("wndproc: WM_DESTROY \u2014 exiting");
  flush_tray_log();
  delete_tray_icon(tray.shell);
  ::PostQuitMessage(0);
}

// The session ends, and the process with it once this returns.
void on_end_session(bool ending) {
  if (ending) flush_tray_log();
}

// The record comes with the window's first message and stays with it; the
// record learns its window here, before CreateWindowExW returns.
LRESULT on_nccreate(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
  auto* tray = static_cast<Tray*>(create->lpCreateParams);
  tray->window = window;
  ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(tray));
  return ::DefWindowProcW(window, message, wparam, lparam);
}

LRESULT dispatch(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) return on_nccreate(window, message, wparam, lparam);
  const auto* tray = reinterpret_cast<const Tray*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (tray == nullptr) return ::DefWindowProcW(window, message, wparam, lparam);
  switch (message) {
    case WM_TIMER:
      on_timer(*tray, wparam);
      return 0;
    case WM_TRAY_CALLBACK_ID:
      on_tray_callback(*tray, wparam, lparam);
      return 0;
    case WM_DPICHANGED:
      on_dpi_changed(*tray, wparam);
      return 0;
    case WM_DISPLAYCHANGE:
    case WM_SETTINGCHANGE:
      on_display_settings(*tray);
      return 0;
    case WM_TRAY_REFRESH_ID:
      refresh_tray_icon(*tray);
      return 0;
    case WM_POWERBROADCAST:
      return on_power_broadcast(*tray, wparam);
    case WM_DESTROY:
      on_destroy(*tray);
      return 0;
    case WM_ENDSESSION:
      on_end_session(wparam != FALSE);
      return 0;
    default:
      break;
  }
  const UINT taskbar_created = tray->shell.taskbar_created_msg;
  if (taskbar_created != 0 && message == taskbar_created) {
    on_taskbar_created(*tray);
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

HWND create_tray_window(HINSTANCE instance, Tray& tray) {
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
                                  nullptr, instance, &tray);
  if (window == nullptr) write_stderr("CreateWindowExW failed\n");
  return window;
}

}  // namespace qw
