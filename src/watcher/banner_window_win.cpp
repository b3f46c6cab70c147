#include "watcher/banner_window_win.hpp"

#include "core/domain/settings_win.hpp"
#include "core/domain/state_files_win.hpp"
#include "core/support/dpi_win.hpp"
#include "watcher/banner_look.hpp"
#include "watcher/banner_look_win.hpp"
#include "watcher/banner_window.hpp"
#include "watcher/watcher_constants.hpp"

namespace qw {
namespace {

static_assert(WM_APP_STATE == WM_APP + 1);

WatcherShared* shared_of(HWND window) {
  return reinterpret_cast<WatcherShared*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

void raise_topmost(HWND window) {
  ::SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The strip's height for the DPI of the monitor it is on now. Its place and
// its width, the primary screen's at start-up, stay.
void fit_to_dpi(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  ::SetWindowPos(window, nullptr, 0, 0, rect.right - rect.left, banner_height(window_dpi(window)),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The rectangle Windows suggests in lParam would widen the strip past the
// screen's edge along with its height, so neither it nor the DPI in wParam
// (any process can post this message) is used: the height follows the DPI
// that Windows now reports for the window.
LRESULT on_dpi_changed(HWND window) {
  fit_to_dpi(window);
  ::InvalidateRect(window, nullptr, TRUE);
  return 0;
}

LRESULT on_nccreate(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
  ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  return ::DefWindowProcW(window, message, wparam, lparam);
}

LRESULT on_timer(HWND window, WPARAM timer_id) {
  if (timer_id != TOPMOST_TIMER_ID) return 0;
  switch (timer_action(::IsWindowVisible(window) != FALSE, setting_enabled("banner"))) {
    case TimerAction::RaiseTopmost:
      raise_topmost(window);
      break;
    case TimerAction::Hide:
      ::ShowWindow(window, SW_HIDE);
      break;
    case TimerAction::Nothing:
      break;
  }
  return 0;
}

LRESULT on_left_click(HWND window, WatcherShared& shared) {
  shared.snooze_until = snooze_deadline(unix_now());
  ::ShowWindow(window, SW_HIDE);
  return 0;
}

LRESULT on_app_state(HWND window, WatcherShared& shared, WPARAM state) {
  if (banner_should_show(unix_now(), shared.snooze_until, shared.start_quiet_until, state)) {
    ::ShowWindow(window, SW_SHOWNOACTIVATE);
    raise_topmost(window);
  } else {
    ::ShowWindow(window, SW_HIDE);
  }
  ::InvalidateRect(window, nullptr, TRUE);
  return 0;
}

LRESULT on_quit() {
  ::PostQuitMessage(0);
  return 0;
}

LRESULT dispatch(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) return on_nccreate(window, message, wparam, lparam);
  WatcherShared* shared = shared_of(window);
  if (shared == nullptr) return ::DefWindowProcW(window, message, wparam, lparam);
  switch (message) {
    case WM_PAINT:
      paint_banner(window, *shared);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint covers the whole client area
    case WM_TIMER:
      return on_timer(window, wparam);
    case WM_LBUTTONUP:
      return on_left_click(window, *shared);
    case WM_RBUTTONUP:
    case WM_DESTROY:
      return on_quit();
    case WM_APP_STATE:
      return on_app_state(window, *shared, wparam);
    case WM_DPICHANGED:
      return on_dpi_changed(window);
    default:
      return ::DefWindowProcW(window, message, wparam, lparam);
  }
}

LRESULT CALLBACK banner_window_proc(HWND window, UINT message, WPARAM wparam,
                                    LPARAM lparam) noexcept {
  try {
    return dispatch(window, message, wparam, lparam);
  } catch (...) {
    // Out of memory while painting: the next paint tries again.
    return 0;
  }
}

}  // namespace

bool register_banner_class(HINSTANCE instance) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = banner_window_proc;
  wc.hInstance = instance;
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = WATCHER_WINDOW_CLASS;
  return ::RegisterClassExW(&wc) != 0;
}

HWND create_banner_window(HINSTANCE instance, WatcherShared& shared) {
  const int width = ::GetSystemMetrics(SM_CXSCREEN);
  const HWND window = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
                                        WATCHER_WINDOW_CLASS, WATCHER_WINDOW_TITLE, WS_POPUP, 0, 0,
                                        width, BANNER_HEIGHT, nullptr, nullptr, instance, &shared);
  // Only a window has a monitor, and so a DPI to scale to.
  if (window != nullptr) fit_to_dpi(window);
  return window;
}

void show_banner(HWND window) {
  ::ShowWindow(window, SW_SHOWNOACTIVATE);
  raise_topmost(window);
  ::InvalidateRect(window, nullptr, TRUE);
}

}  // namespace qw
