// The tray's context menu as plain data: its items, ids, labels and check
// marks, built from the toggle's direction and the settings, and what a
// chosen id asks for. tray_menu_win.cpp turns it into the pop-up menu.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/domain/settings.hpp"
#include "tray/menu/toggle.hpp"

namespace qw {

inline constexpr unsigned MENU_TOGGLE_ID = 10;
inline constexpr unsigned MENU_KILL_NOW_ID = 11;
inline constexpr unsigned MENU_READD_ICON_ID = 12;
inline constexpr unsigned MENU_APPLY_TUNING_ID = 13;
inline constexpr unsigned MENU_OFF_15_MINUTES_ID = 14;
inline constexpr unsigned MENU_OFF_1_HOUR_ID = 15;
inline constexpr unsigned MENU_OPEN_LOG_ID = 16;
// The settings are 100 + their index in the settings table.
inline constexpr unsigned MENU_FIRST_SETTING_ID = 100;

// Two blanks before the parenthesis.
inline constexpr const char* MENU_TURN_OFF_LABEL = "Turn proxy OFF  (kills Claude first)";
inline constexpr const char* MENU_TURN_ON_LABEL = "Turn proxy ON";
inline constexpr const char* MENU_KILL_NOW_LABEL = "Kill Claude processes now";
// With a list of guarded apps of the user's own.
inline constexpr const char* MENU_TURN_OFF_GUARDED_LABEL = "Turn proxy OFF  (kills guarded apps first)";
inline constexpr const char* MENU_KILL_NOW_GUARDED_LABEL = "Kill guarded apps now";
inline constexpr const char* MENU_OFF_15_MINUTES_LABEL = "Turn proxy OFF for 15 minutes";
inline constexpr const char* MENU_OFF_1_HOUR_LABEL = "Turn proxy OFF for 1 hour";
inline constexpr const char* MENU_OPEN_LOG_LABEL = "Open log";
inline constexpr std::int64_t TIMED_OFF_15_MINUTES_SECS = 15 * 60;
inline constexpr std::int64_t TIMED_OFF_1_HOUR_SECS = 60 * 60;
inline constexpr const char* MENU_SETTINGS_LABEL = "Settings";
inline constexpr const char* MENU_READD_ICON_LABEL = "Re-add tray icon";
inline constexpr const char* MENU_APPLY_TUNING_LABEL =
    "Apply tuning: BBR2+WebRTC, restart tunnel (admin)";

enum class MenuEntryKind { Command, Separator, Submenu };

struct MenuEntry {
  MenuEntryKind kind = MenuEntryKind::Command;
  unsigned id = 0;  // commands only
  std::string label;
  // The label's letter that the keyboard chooses it by (its first
  // occurrence, underlined); 0 for none.
  char access_key = 0;
  bool checked = false;
  std::vector<MenuEntry> submenu;  // the Settings entry's items
};

// Toggle, the two timed OFFs (only when the toggle turns OFF), kill now,
// separator, the Settings submenu (the settings in table order, checked when
// on), re-add icon, apply tuning, open log. custom_apps: the guarded apps
// are the user's own, and the texts name them so instead of Claude.
std::vector<MenuEntry> build_tray_menu(ToggleDirection direction,
                                       const std::function<bool(std::string_view)>& enabled,
                                       bool custom_apps = false);
// The label as a menu item shows it: "&" before the access key, a literal
// "&" doubled.
std::string menu_item_text(const MenuEntry& entry);

enum class MenuCommand {
  Nothing, Toggle, KillNow, ReaddIcon, ApplyTuning, FlipSetting, TimedOff, OpenLog
};

struct MenuChoice {
  MenuCommand command = MenuCommand::Nothing;
  const SettingDef* setting = nullptr;  // FlipSetting only
  std::int64_t off_secs = 0;            // TimedOff only
};

// What the id returned by the menu asks for; 0 (dismissed) and unknown ids
// ask for nothing.
MenuChoice decode_menu_choice(unsigned id);

std::string menu_selected_line(unsigned id);
// "[settings] {key} = on|off"
std::string setting_flipped_line(std::string_view key, bool value);
// "[settings] {key} = on|off not saved ({why}); it stays off|on": a flip
// whose save did not happen, why being what stopped it.
std::string setting_not_saved_line(std::string_view key, bool value, std::string_view why);
// The log line and the console line of "Kill Claude processes now".
std::string menu_fast_killed_line(unsigned count);
std::string menu_fast_killed_console(unsigned count);

}  // namespace qw
