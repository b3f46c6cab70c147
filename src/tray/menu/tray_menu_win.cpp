#include "tray/menu/tray_menu_win.hpp"

#include "core/domain/settings_win.hpp"
#include "core/domain/state_files_win.hpp"
#include "core/support/child_process_win.hpp"
#include "core/support/console_win.hpp"
#include "core/support/handles_win.hpp"
#include "core/support/quoting.hpp"
#include "core/support/text.hpp"
#include "tray/apps/matched_apps_win.hpp"
#include "tray/base/guarded_apps_win.hpp"
#include "tray/base/tray_constants.hpp"
#include "tray/base/tray_log_win.hpp"
#include "tray/base/worker_win.hpp"
#include "tray/icon/tray_icon_win.hpp"
#include "tray/menu/timed_toggle_win.hpp"
#include "tray/menu/toggle_win.hpp"
#include "tray/menu/tray_menu.hpp"
#include "tray/tuning/tuning.hpp"
#include "tray/tuning/tuning_win.hpp"

namespace qw {
namespace {

void append_entries(HMENU menu, const std::vector<MenuEntry>& entries);

void append_submenu(HMENU menu, const MenuEntry& entry) {
  ScopedMenu submenu(::CreatePopupMenu());
  if (!submenu) return;  // left out; the rest of the menu is still built
  append_entries(submenu.get(), entry.submenu);
  const std::wstring label = utf8_to_wide(menu_item_text(entry));
  // Once appended, the menu owns its submenu and destroys it with itself.
  if (::AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(submenu.get()),
                    label.c_str())) {
    static_cast<void>(submenu.release());
  }
}

void append_entries(HMENU menu, const std::vector<MenuEntry>& entries) {
  for (const MenuEntry& entry : entries) {
    switch (entry.kind) {
      case MenuEntryKind::Command: {
        const std::wstring label = utf8_to_wide(menu_item_text(entry));
        ::AppendMenuW(menu, MF_STRING | (entry.checked ? MF_CHECKED : MF_UNCHECKED), entry.id,
                      label.c_str());
        break;
      }
      case MenuEntryKind::Separator:
        ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        break;
      case MenuEntryKind::Submenu:
        append_submenu(menu, entry);
        break;
    }
  }
}

// The chosen id, or 0 when the menu was dismissed.
unsigned track_menu(HMENU menu, HWND window, const POINT* anchor) {
  POINT at{};
  if (anchor != nullptr) {
    at = *anchor;
  } else {
    ::GetCursorPos(&at);
  }
  // A menu of a window that is not in the foreground does not close when
  // the user clicks elsewhere.
  ::SetForegroundWindow(window);
  // Right-to-left layouts and left-handed set-ups open menus to the left.
  const UINT align = ::GetSystemMetrics(SM_MENUDROPALIGNMENT) != 0 ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
  const BOOL chosen = ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON | align,
                                       at.x, at.y, 0, window, nullptr);
  // Lets the foreground switch finish, or the next menu may close at once.
  ::PostMessageW(window, WM_NULL, 0, 0);
  return static_cast<unsigned>(chosen);
}

void kill_matched_now() {
  const unsigned closed = fast_kill_matched();
  tray_log(menu_fast_killed_line(closed));
  console_print(menu_fast_killed_console(closed));
  start_worker("slow kill", [] { slow_kill_matched(); });
}

void readd_icon(const Tray& tray) {
  tray.state.icon_added = false;
  refresh_tray_icon(tray);  // deletes and adds it, and logs the re-add
}

void apply_tuning_command(const Tray& tray) {
  if (tray.state.action_busy.exchange(true)) {
    tray_log(TUNING_BUSY_LINE);
    return;
  }
  hand_over_tuning(tray);  // releases action_busy from here on
}

void flip_setting(const Tray& tray, const SettingDef& setting) {
  const bool value = !setting_enabled(setting.key);
  // The menu reads the switch afresh when it opens next: a save that did
  // not happen leaves the old check, and the log says so.
  const SettingSave outcome = save_setting(setting.key, value);
  tray_log(outcome == SettingSave::Saved
               ? setting_flipped_line(setting.key, value)
               : setting_not_saved_line(setting.key, value, setting_save_failure_text(outcome)));
  // The checker takes up the IPv6 check's switch at its next cycle: now.
  if (outcome == SettingSave::Saved && std::string_view(setting.key) == "ipv6_check") {
    wake_checker(tray.shell);
  }
  refresh_tray_icon(tray);  // the countdown setting changes the tooltip at once
}

// In the system's own editor, started from the system folder.
void open_log() {
  const std::string path = path_to_utf8(child_path(exe_dir(), TRAY_LOG_FILE));
  ChildOptions options;
  options.no_window = false;
  options.wait = false;
  const std::uint32_t started = run_child("notepad " + quote_crt_argument_always(path), options);
  tray_log(started == 0 ? "menu: log opened" : "menu: the log could not be opened");
}

void carry_out(const Tray& tray, const MenuChoice& choice) {
  switch (choice.command) {
    case MenuCommand::Toggle: request_toggle(tray); break;
    case MenuCommand::KillNow: kill_matched_now(); break;
    case MenuCommand::ReaddIcon: readd_icon(tray); break;
    case MenuCommand::ApplyTuning: apply_tuning_command(tray); break;
    case MenuCommand::FlipSetting: flip_setting(tray, *choice.setting); break;
    case MenuCommand::TimedOff: request_timed_off(tray, choice.off_secs); break;
    case MenuCommand::OpenLog: open_log(); break;
    case MenuCommand::Nothing: break;
  }
}

}  // namespace

void show_tray_menu(const Tray& tray, const POINT* at) {
  ScopedMenu menu(::CreatePopupMenu());
  if (!menu) return;
  const ToggleDirection direction =
      toggle_direction(proxy_marked_off(), tray.state.display_state.load());
  const bool custom_apps = current_guarded_apps().custom;
  append_entries(menu.get(), build_tray_menu(
                                 direction,
                                 [](std::string_view key) { return setting_enabled(key); },
                                 custom_apps));
  const unsigned id = track_menu(menu.get(), tray.window, at);
  menu.reset();
  tray_log(menu_selected_line(id));
  carry_out(tray, decode_menu_choice(id));
}

}  // namespace qw
