/*
 * Builds the tray menu as plain entries and turns a chosen id back into a command. The ids tie the
 * two halves together: fixed ones for the commands, and for the settings the first setting id plus
 * the index in SETTING_DEFS, so both halves rely on that table's order. Item texts and the log and
 * console lines are composed here too. The switches' values come in through a callback, so no
 * settings are read directly.
 */
#include "tray/menu/tray_menu.hpp"

#include <iterator>
#include <string_view>

namespace qw {
namespace {

constexpr unsigned SETTING_COUNT = static_cast<unsigned>(std::size(SETTING_DEFS));

// The settings' items, in the settings table's order.
struct SettingItem {
  const char* key;
  const char* label;
  char access_key;
};

// An access key must stand in its label in the same case, because menu_item_text compares exactly:
// 'p' marks the p of "proxy". The keys differ from each other within this submenu.
constexpr SettingItem SETTING_ITEMS[] = {
    {"kill_on_off", "Close matched apps when the proxy is turned off", 'C'},
    {"close_while_off", "Keep matched apps closed while the proxy is off", 'K'},
    {"ask_keep_closed", "Ask before keeping them closed (pop-up)", 'A'},
    {"auto_enable", "Auto-enable the proxy when a matched app starts", 'p'},
    {"dns_watch", "Auto-enable on claude.ai / anthropic.com DNS lookups", 'D'},
    {"enforce_defaults", "Check BBR2 + WebRTC policy on every enable", 'B'},
    {"banner", "Always-on-top warning banner", 'w'},
    {"renew_countdown", "Renewal countdown in the tooltip", 'R'},
    {"ipv6_check", "Check the exit over IPv6 too (IPv6 bypass)", 'I'},
    {"notify", "Notify when the guard closes, freezes or thaws apps", 'N'},
};

// The check mark is read by this table's key, but a chosen id is looked up in SETTING_DEFS by
// index. If the orders differed, an item would show one setting and flip another. Comparing the
// sizes first also keeps the index inside both tables.
constexpr bool items_follow_the_settings() {
  if (std::size(SETTING_ITEMS) != std::size(SETTING_DEFS)) return false;
  for (std::size_t i = 0; i < std::size(SETTING_ITEMS); ++i) {
    if (std::string_view(SETTING_ITEMS[i].key) != SETTING_DEFS[i].key) return false;
  }
  return true;
}
static_assert(items_follow_the_settings());

MenuEntry command(unsigned id, std::string label, char access_key) {
  MenuEntry entry;
  entry.id = id;
  entry.label = std::move(label);
  entry.access_key = access_key;
  return entry;
}

MenuEntry settings_submenu(const std::function<bool(std::string_view)>& enabled) {
  MenuEntry entry;
  entry.kind = MenuEntryKind::Submenu;
  entry.label = MENU_SETTINGS_LABEL;
  entry.access_key = 'S';
  for (unsigned i = 0; i < SETTING_COUNT; ++i) {
    MenuEntry item =
        command(MENU_FIRST_SETTING_ID + i, SETTING_ITEMS[i].label, SETTING_ITEMS[i].access_key);
    item.checked = enabled(SETTING_ITEMS[i].key);
    entry.submenu.push_back(std::move(item));
  }
  return entry;
}

std::string fast_killed_text(unsigned count) {
  return "fast-killed " + std::to_string(count) + " claude process(es)";
}

}  // namespace

// The access keys on this level are T, 1, h, K, S, R, A and O. A new item needs one of its own,
// since Windows only moves the selection between items that share a key instead of choosing one.
std::vector<MenuEntry> build_tray_menu(ToggleDirection direction,
                                       const std::function<bool(std::string_view)>& enabled,
                                       bool custom_apps) {
  std::vector<MenuEntry> menu;
  const bool off = direction == ToggleDirection::Off;
  const char* off_label = custom_apps ? MENU_TURN_OFF_GUARDED_LABEL : MENU_TURN_OFF_LABEL;
  menu.push_back(command(MENU_TOGGLE_ID, off ? off_label : MENU_TURN_ON_LABEL, 'T'));
  // request_timed_off does nothing when the toggle would turn the proxy ON, so these items would
  // have no effect then.
  if (off) {
    menu.push_back(command(MENU_OFF_15_MINUTES_ID, MENU_OFF_15_MINUTES_LABEL, '1'));
    menu.push_back(command(MENU_OFF_1_HOUR_ID, MENU_OFF_1_HOUR_LABEL, 'h'));
  }
  menu.push_back(
      command(MENU_KILL_NOW_ID, custom_apps ? MENU_KILL_NOW_GUARDED_LABEL : MENU_KILL_NOW_LABEL, 'K'));
  MenuEntry separator;
  separator.kind = MenuEntryKind::Separator;
  menu.push_back(separator);
  menu.push_back(settings_submenu(enabled));
  menu.push_back(command(MENU_READD_ICON_ID, MENU_READD_ICON_LABEL, 'R'));
  menu.push_back(command(MENU_APPLY_TUNING_ID, MENU_APPLY_TUNING_LABEL, 'A'));
  menu.push_back(command(MENU_OPEN_LOG_ID, MENU_OPEN_LOG_LABEL, 'O'));
  return menu;
}

std::string menu_item_text(const MenuEntry& entry) {
  std::string text;
  // Without an access key the label counts as marked from the start, and no letter gets the "&".
  bool marked = entry.access_key == 0;
  for (const char c : entry.label) {
    // Only the first match is marked: 'B' turns "Check BBR2" into "Check &BBR2", and the second B
    // stays plain.
    if (!marked && c == entry.access_key) {
      text += '&';
      marked = true;
    }
    text += c;
    // A single "&" would underline the character after it, so "A & B" becomes "A && B".
    if (c == '&') text += '&';
  }
  return text;
}

MenuChoice decode_menu_choice(unsigned id) {
  switch (id) {
    case MENU_TOGGLE_ID: return {MenuCommand::Toggle};
    case MENU_KILL_NOW_ID: return {MenuCommand::KillNow};
    case MENU_READD_ICON_ID: return {MenuCommand::ReaddIcon};
    case MENU_APPLY_TUNING_ID: return {MenuCommand::ApplyTuning};
    case MENU_OFF_15_MINUTES_ID: return {MenuCommand::TimedOff, nullptr, TIMED_OFF_15_MINUTES_SECS};
    case MENU_OFF_1_HOUR_ID: return {MenuCommand::TimedOff, nullptr, TIMED_OFF_1_HOUR_SECS};
    case MENU_OPEN_LOG_ID: return {MenuCommand::OpenLog};
    default: break;
  }
  // With the ten settings the ids run from 100 to 109: 103 gives index 3, auto_enable, and 110
  // asks for nothing. The lower bound is tested first because the unsigned subtraction would wrap
  // for a smaller id.
  if (id >= MENU_FIRST_SETTING_ID && id < MENU_FIRST_SETTING_ID + SETTING_COUNT) {
    return {MenuCommand::FlipSetting, &SETTING_DEFS[id - MENU_FIRST_SETTING_ID]};
  }
  return {};
}

std::string menu_selected_line(unsigned id) { return "menu: selected " + std::to_string(id); }

std::string setting_flipped_line(std::string_view key, bool value) {
  return "[settings] " + std::string(key) + " = " + (value ? "on" : "off");
}

// The value is the one that was asked for, and the setting that stays is taken to be its opposite,
// which holds for a flip only. With "notify" and true the line reads "[settings] notify = on not
// saved (...); it stays off".
std::string setting_not_saved_line(std::string_view key, bool value, std::string_view why) {
  return "[settings] " + std::string(key) + " = " + (value ? "on" : "off") + " not saved (" +
         std::string(why) + "); it stays " + (value ? "off" : "on");
}

std::string menu_fast_killed_line(unsigned count) { return "menu: " + fast_killed_text(count); }

std::string menu_fast_killed_console(unsigned count) { return fast_killed_text(count) + "\n"; }

}  // namespace qw
