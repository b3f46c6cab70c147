/*
 * Keeps the notification icon in step with the tray state. prepare_tray_icon has to come first: it
 * draws the icons and stores the notify record, but sends nothing, and the first refresh_tray_icon
 * adds the icon. Later refreshes modify it, and a failed one makes the next refresh add it anew.
 * icons_lock guards the icon handles and notify_lock the record; the code here never holds both at
 * once, so they need no order between them.
 */
#include "tray/icon/tray_icon_win.hpp"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>

#include "core/domain/settings_win.hpp"
#include "core/domain/state_files_win.hpp"
#include "core/support/mutex.hpp"
#include "core/support/text.hpp"
#include "tray/base/timed_off.hpp"
#include "tray/base/tray_constants.hpp"
#include "tray/base/tray_log_win.hpp"
#include "tray/base/tray_state_win.hpp"
#include "tray/icon/icon_pixels_win.hpp"
#include "tray/icon/tray_icon.hpp"

namespace qw {
namespace {

// The only caller of Shell_NotifyIconW.
bool shell_notify(DWORD message, NOTIFYICONDATAW& data) {
  return ::Shell_NotifyIconW(message, &data) != FALSE;
}

// The handle is only borrowed: it stays owned by shell.icons, and redraw_tray_icons destroys it
// once it has been replaced.
HICON icon_for(TrayShellObjects& shell, IconKind kind) {
  std::lock_guard<Mutex> hold(shell.icons_lock);
  switch (kind) {
    case IconKind::On: return shell.icons.on;
    case IconKind::TurningOn: return shell.icons.turning_on;
    case IconKind::Off: break;
  }
  return shell.icons.off;
}

// first_read comes from the caller, which also records it as the state shown. The text follows
// that reading, while the icon's intent rule uses the later one in state_again.
TooltipChoice compose_tooltip(TrayState& state, DisplayState first_read) {
  TooltipInputs in;
  in.state = first_read;
  in.ip = state.last_exit_ip.get();
  in.suffix = renewal_suffix();
  in.marked_off = proxy_marked_off();
  // Window thread: the timed OFF's clock is its own.
  if (in.marked_off && state.timed_off.active) {
    // Put in front, so the time left of the OFF is read before the renewal countdown.
    in.suffix.insert(0, timed_off_suffix(timed_off_left(
                            state.timed_off, unix_now(), static_cast<std::uint64_t>(::GetTickCount64()))));
  }
  in.sing_box_state = state.sing_box_state.load();
  in.turning_on = state.turning_on.load();
  in.turning_on_since = state.turning_on_since.load();
  in.now = unix_now();
  in.state_again = state.display_state.load();
  in.ipv6_bypass = ipv6_bypass_address(state);
  return choose_tooltip(in);
}

// Into a fixed field of the record, cut to fit, zero-terminated.
void copy_cut(wchar_t* field, std::size_t units, const std::string& text) {
  // One unit is kept back for the terminating zero, so a 128-unit field takes at most 127 units of
  // text.
  const std::wstring wide = utf8_to_wide(cut_to_utf16_units(text, units - 1));
  // Clears what a longer earlier text left behind, as the same record is used for each refresh.
  std::memset(field, 0, units * sizeof(wchar_t));
  // The field's bound holds whatever the text was, the terminating zero kept.
  std::memcpy(field, wide.data(), std::min(wide.size(), units - 1) * sizeof(wchar_t));
}

void set_tip(NOTIFYICONDATAW& data, const std::string& text) {
  static_assert(std::size(decltype(NOTIFYICONDATAW::szTip){}) == TIP_MAX_UNITS + 1);
  copy_cut(data.szTip, std::size(data.szTip), text);
}

// Keyboard selection and the context-menu key come with version 4; a shell
// without it keeps sending plain mouse messages.
void set_version4(TrayShellObjects& shell, NOTIFYICONDATAW& data) {
  // The shell does not remember the version across adds, so this has to follow every successful
  // NIM_ADD.
  data.uVersion = NOTIFYICON_VERSION_4;
  shell.version4 = shell_notify(NIM_SETVERSION, data);
}

// Called with notify_lock held. After a failed add icon_added stays false, so the next refresh
// tries again.
void add_icon(const Tray& context, NOTIFYICONDATAW& data, DisplayState state, std::uint8_t prev) {
  TrayState& tray = context.state;
  shell_notify(NIM_DELETE, data);  // a stale entry would make the add fail
  if (!shell_notify(NIM_ADD, data)) {
    tray_log("NIM_ADD failed, err=" + std::to_string(::GetLastError()));
    return;
  }
  set_version4(context.shell, data);
  tray.icon_added = true;
  tray.last_shown_state = static_cast<std::uint8_t>(state);
  // 255 stands for no state shown yet; another value means the icon was there before and got lost.
  if (prev == 255) {
    tray_log("tray icon added ok");
  } else {
    tray_log("[tray] icon re-added, state " + std::to_string(static_cast<int>(state)));
  }
}

// Draws the three icons and swaps them in; the old ones are returned.
TrayIcons draw_icons(TrayShellObjects& shell, int size, bool high_contrast) {
  const auto draw = [high_contrast, size](IconKind kind) {
    return draw_state_icon(kind, size, high_contrast ? current_palette(kind) : state_palette(kind));
  };
  // Drawn before the lock is taken, so a reader of the icons waits only for the swap. After the
  // swap this variable holds the old handles, and the caller has to destroy them.
  TrayIcons icons;
  icons.on = draw(IconKind::On);
  icons.off = draw(IconKind::Off);
  icons.turning_on = draw(IconKind::TurningOn);
  shell.icon_size = size;
  shell.icons_high_contrast = high_contrast;
  std::lock_guard<Mutex> hold(shell.icons_lock);
  std::swap(shell.icons, icons);
  return icons;
}

void fill_notify_data(TrayShellObjects& shell, HWND window) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = window;
  data.uID = TRAY_ICON_UID;
  // Under version 4 the shell shows the plain tooltip only when asked to.
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
  data.uCallbackMessage = WM_TRAY_CALLBACK_ID;
  {
    std::lock_guard<Mutex> hold(shell.icons_lock);
    // A placeholder, like the text below, until the first refresh chooses the real ones.
    data.hIcon = shell.icons.off;
  }
  const wchar_t starting[] = L"sing-box proxy: starting\u2026";
  static_assert(sizeof starting <= sizeof data.szTip);
  std::memcpy(data.szTip, starting, sizeof starting);
  std::lock_guard<Mutex> hold(shell.notify_lock);
  shell.notify_data = data;
}

}  // namespace

void prepare_tray_icon(const Tray& tray) {
  // The returned old handles are dropped here, which fits only a first call; later changes go
  // through redraw_tray_icons.
  draw_icons(tray.shell, tray_icon_size_for(tray.window), high_contrast_on());
  fill_notify_data(tray.shell, tray.window);
}

void redraw_tray_icons(const Tray& tray, unsigned dpi) {
  // A dpi of 0 means none was announced, so the window's own is asked for.
  const int size = dpi != 0 ? tray_icon_size_for_dpi(dpi) : tray_icon_size_for(tray.window);
  const bool high_contrast = high_contrast_on();
  if (size == tray.shell.icon_size && high_contrast == tray.shell.icons_high_contrast) return;
  const TrayIcons old = draw_icons(tray.shell, size, high_contrast);
  tray_log(concat({"[tray] icons redrawn at ", std::to_string(size), high_contrast ? " px, high contrast" : " px"}));
  // The stored record still names an old icon until this replaces it, so the old ones may be
  // destroyed only afterwards.
  refresh_tray_icon(tray);
  // The shell has the new ones now.
  for (HICON icon : {old.on, old.off, old.turning_on}) {
    if (icon != nullptr) ::DestroyIcon(icon);
  }
}

bool show_tray_balloon(const Tray& tray, const std::string& title, const std::string& text) {
  TrayShellObjects& shell = tray.shell;
  std::lock_guard<Mutex> hold(shell.notify_lock);
  if (!shell.notify_data || !tray.state.icon_added) return false;
  // A copy: the info flag must not ride along on the next refresh.
  NOTIFYICONDATAW data = *shell.notify_data;
  data.cbSize = sizeof(NOTIFYICONDATAW);
  // Only the balloon fields count in this call; the icon and tooltip on show stay as they are.
  data.uFlags = NIF_INFO;
  // Focus assist and full-screen apps hold it back, as the user asked.
  data.dwInfoFlags = NIIF_INFO | NIIF_RESPECT_QUIET_TIME;
  copy_cut(data.szInfoTitle, std::size(data.szInfoTitle), title);
  copy_cut(data.szInfo, std::size(data.szInfo), text);
  return shell_notify(NIM_MODIFY, data);
}

std::string renewal_suffix() {
  return renewal_suffix_text(setting_enabled("renew_countdown"), read_renew_deadline(), unix_now());
}

void refresh_tray_icon(const Tray& tray_context) {
  TrayState& tray = tray_context.state;
  TrayShellObjects& shell = tray_context.shell;
  const DisplayState state = tray.display_state.load();
  // The text and icon are settled before notify_lock is taken, which keeps the settings and state
  // file reads outside it.
  const TooltipChoice choice = compose_tooltip(tray, state);
  const HICON icon = icon_for(shell, choice.icon);

  std::lock_guard<Mutex> hold(shell.notify_lock);
  if (!shell.notify_data) return;
  NOTIFYICONDATAW& data = *shell.notify_data;
  data.cbSize = sizeof(NOTIFYICONDATAW);
  data.hWnd = tray_context.window;
  data.uID = TRAY_ICON_UID;
  data.hIcon = icon;
  set_tip(data, choice.text);
  const std::uint8_t prev = tray.last_shown_state;
  if (!tray.icon_added) {
    add_icon(tray_context, data, state, prev);
  } else if (!shell_notify(NIM_MODIFY, data)) {
    // This happens, for example, when the taskbar was created anew and no longer knows the icon.
    // last_shown_state is kept, so the next refresh logs a re-add.
    tray.icon_added = false;
    tray_log("NIM_MODIFY failed, err=" + std::to_string(::GetLastError()));
  } else {
    tray.last_shown_state = static_cast<std::uint8_t>(state);
  }
}

// Sends the record as last refreshed. If the add fails, as it does while the icon is still there,
// nothing changes; icon_added and last_shown_state are left alone in either case.
void readd_tray_icon_silently(TrayShellObjects& shell) {
  std::lock_guard<Mutex> hold(shell.notify_lock);
  if (shell.notify_data && shell_notify(NIM_ADD, *shell.notify_data)) {
    set_version4(shell, *shell.notify_data);
  }
}

// icon_added is not cleared, so a refresh after this would fail its NIM_MODIFY, and the one after
// that would add the icon again.
void delete_tray_icon(TrayShellObjects& shell) {
  std::lock_guard<Mutex> hold(shell.notify_lock);
  if (shell.notify_data) shell_notify(NIM_DELETE, *shell.notify_data);
}

}  // namespace qw
