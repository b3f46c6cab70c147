#include "tray/menu/tray_menu.hpp"

#include <iterator>

namespace qw {
namespace {

constexpr unsigned SETTING_COUNT = static_cast<unsigned>(std::size(SETTING_DEFS));

MenuEntry command(unsigned id, std::string label) {
  MenuEntry entry;
  entry.id = id;
  entry.label = std::move(label);
  return entry;
}

MenuEntry settings_submenu(const std::function<bool(std::string_view)>& enabled) {
  MenuEntry entry;
  entry.kind = MenuEntryKind::Submenu;
  entry.label = MENU_SETTINGS_LABEL;
  for (unsigned i = 0; i < SETTING_COUNT; ++i) {
    MenuEntry item = command(MENU_FIRST_SETTING_ID + i, SETTING_DEFS[i].description);
    item.checked = enabled(SETTING_DEFS[i].key);
    entry.submenu.push_back(std::move(item));
  }
  return entry;
}

std::string fast_killed_text(unsigned count) {
  return "fast-killed " + std::to_string(count) + " claude process(es)";
}

}  // namespace

std::vector<MenuEntry> build_tray_menu(ToggleDirection direction,
                                       const std::function<bool(std::string_view)>& enabled) {
  std::vector<MenuEntry> menu;
  menu.push_back(command(MENU_TOGGLE_ID, direction == ToggleDirection::Off ? MENU_TURN_OFF_LABEL
                                                                           : MENU_TURN_ON_LABEL));
  menu.push_back(command(MENU_KILL_NOW_ID, MENU_KILL_NOW_LABEL));
  MenuEntry separator;
  separator.kind = MenuEntryKind::Separator;
  menu.push_back(separator);
  menu.push_back(settings_submenu(enabled));
  menu.push_back(command(MENU_READD_ICON_ID, MENU_READD_ICON_LABEL));
  menu.push_back(command(MENU_APPLY_TUNING_ID, MENU_APPLY_TUNING_LABEL));
  return menu;
}

MenuChoice decode_menu_choice(unsigned id) {
  switch (id) {
    case MENU_TOGGLE_ID: return {MenuCommand::Toggle};
    case MENU_KILL_NOW_ID: return {MenuCommand::KillNow};
    case MENU_READD_ICON_ID: return {MenuCommand::ReaddIcon};
    case MENU_APPLY_TUNING_ID: return {MenuCommand::ApplyTuning};
    default: break;
  }
  if (id >= MENU_FIRST_SETTING_ID && id < MENU_FIRST_SETTING_ID + SETTING_COUNT) {
    return {MenuCommand::FlipSetting, &SETTING_DEFS[id - MENU_FIRST_SETTING_ID]};
  }
  return {};
}

std::string menu_selected_line(unsigned id) { return "menu: selected " + std::to_string(id); }

std::string setting_flipped_line(std::string_view key, bool value) {
  return "[settings] " + std::string(key) + " = " + (value ? "on" : "off");
}

std::string setting_not_saved_line(std::string_view key, bool value, std::string_view why) {
  return "[settings] " + std::string(key) + " = " + (value ? "on" : "off") + " not saved (" +
         std::string(why) + "); it stays " + (value ? "off" : "on");
}

std::string menu_fast_killed_line(unsigned count) { return "menu: " + fast_killed_text(count); }

std::string menu_fast_killed_console(unsigned count) { return fast_killed_text(count) + "\n"; }

}  // namespace qw
