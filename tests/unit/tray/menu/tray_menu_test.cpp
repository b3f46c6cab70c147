/*
 * Treats the tray menu as plain data. build_tray_menu turns a direction and a settings lookup into
 * entries, menu_item_text renders an entry's text with its access key, and decode_menu_choice maps
 * a chosen id back to a command. The ids join the two ends: fixed numbers for the main items, and
 * 100 plus the position for the settings. Moving a setting in the submenu therefore changes its
 * id, and the tables for building and decoding must change together.
 */
#include "tray/menu/tray_menu.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace qw {
namespace {

// Builds a menu in which every setting is on except the keys listed in off.
std::vector<MenuEntry> menu_with_off(ToggleDirection direction, const std::set<std::string>& off) {
  return build_tray_menu(direction,
                         [&off](std::string_view key) { return off.count(std::string(key)) == 0; });
}

TEST(TrayMenu, ItemsIdsAndLabelsInOrder) {
  const auto menu = menu_with_off(ToggleDirection::Off, {});
  // The separator and the submenu carry id 0, the same value that decodes to Nothing.
  const struct {
    MenuEntryKind kind;
    unsigned id;
    const char* label;
  } expected[] = {
      {MenuEntryKind::Command, 10, "Turn proxy OFF  (kills Claude first)"},
      {MenuEntryKind::Command, 14, "Turn proxy OFF for 15 minutes"},
      {MenuEntryKind::Command, 15, "Turn proxy OFF for 1 hour"},
      {MenuEntryKind::Command, 11, "Kill Claude processes now"},
      {MenuEntryKind::Separator, 0, ""},
      {MenuEntryKind::Submenu, 0, "Settings"},
      {MenuEntryKind::Command, 12, "Re-add tray icon"},
      {MenuEntryKind::Command, 13, "Apply tuning: BBR2+WebRTC, restart tunnel (admin)"},
      {MenuEntryKind::Command, 16, "Open log"},
  };
  // Stops the test on a mismatch, since the loop below indexes both lists by the same position.
  ASSERT_EQ(menu.size(), std::size(expected));
  for (std::size_t i = 0; i < menu.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(menu[i].kind, expected[i].kind);
    EXPECT_EQ(menu[i].id, expected[i].id);
    EXPECT_EQ(menu[i].label, expected[i].label);
    EXPECT_FALSE(menu[i].checked);
    // The Settings entry alone has children; their content is checked in its own test.
    if (menu[i].kind != MenuEntryKind::Submenu) {
      EXPECT_TRUE(menu[i].submenu.empty());
    }
  }
  // The timed OFFs only while the toggle turns the proxy off.
  const auto on_menu = menu_with_off(ToggleDirection::On, {});
  // Two entries fewer, because the 15 minute and 1 hour items are gone. The kill item moves up
  // from index 3 to 1 but keeps id 11, so decoding doesn't depend on the direction.
  ASSERT_EQ(on_menu.size(), std::size(expected) - 2);
  EXPECT_EQ(on_menu[0].label, "Turn proxy ON");
  EXPECT_EQ(on_menu[1].id, 11u);
}

// The third argument says that the list of apps is the user's own. It may change only the two
// labels that name what gets killed, at index 0 and 3 of the OFF menu; the loop holds the rest
// equal to the default menu.
TEST(TrayMenu, AListOfTheUsersOwnNamesGuardedAppsInsteadOfClaude) {
  const auto enabled = [](std::string_view) { return true; };
  const auto custom = build_tray_menu(ToggleDirection::Off, enabled, true);
  EXPECT_EQ(custom[0].label, "Turn proxy OFF  (kills guarded apps first)");
  EXPECT_EQ(custom[3].label, "Kill guarded apps now");
  const auto defaults = build_tray_menu(ToggleDirection::Off, enabled, false);
  for (std::size_t i = 0; i < custom.size(); ++i) {
    if (i == 0 || i == 3) continue;
    EXPECT_EQ(custom[i].label, defaults[i].label) << i;
  }
}

// Keys have to be unique within one menu, not across both, so each list gets its own set. Both
// directions are tried because the first label changes and the timed items come and go with them.
TEST(TrayMenu, EveryItemHasAnAccessKeyOfItsOwnWithinItsMenu) {
  for (const ToggleDirection direction : {ToggleDirection::Off, ToggleDirection::On}) {
    const auto menu = menu_with_off(direction, {});
    const auto settings = std::find_if(menu.begin(), menu.end(), [](const MenuEntry& e) {
      return e.kind == MenuEntryKind::Submenu;
    });
    ASSERT_NE(settings, menu.end());
    // Pointers avoid copying the lists; both point into menu, which outlives the loop.
    std::vector<const std::vector<MenuEntry>*> menus = {&menu, &settings->submenu};
    for (const auto* items : menus) {
      std::set<char> keys;
      for (const MenuEntry& entry : *items) {
        if (entry.kind == MenuEntryKind::Separator) continue;
        SCOPED_TRACE(entry.label);
        ASSERT_NE(entry.access_key, 0);
        // The key must occur in the label in the same case, otherwise menu_item_text finds no
        // place to mark and leaves the text without an access key.
        EXPECT_NE(entry.label.find(entry.access_key), std::string::npos);
        // Compared in lower case because Windows ignores case in menu access keys, so 'K' and 'k'
        // would clash. The cast to unsigned char is needed because std::tolower is undefined for
        // negative char values.
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(entry.access_key)));
        EXPECT_TRUE(keys.insert(lower).second) << "access key used twice";
      }
    }
  }
}

// The marker goes before the first match only: "Always-on-top warning banner" has a second 'w'
// that stays plain. An ampersand of the label's own is doubled so that the menu shows it
// literally, which turns "Tom & Jerry" with key 'J' into "Tom && &Jerry". A key of 0, or one not
// in the label, adds no marker.
TEST(TrayMenu, ItemTextMarksTheAccessKeyOnceAndDoublesAmpersands) {
  const struct {
    const char* label;
    char key;
    const char* text;
  } rows[] = {
      {"Open log", 'O', "&Open log"},
      {"Turn proxy OFF for 1 hour", 'h', "Turn proxy OFF for 1 &hour"},
      {"Always-on-top warning banner", 'w', "Al&ways-on-top warning banner"},
      {"Tom & Jerry", 'J', "Tom && &Jerry"},
      {"no key", 0, "no key"},
      {"missing", 'z', "missing"},
  };
  for (const auto& row : rows) {
    MenuEntry entry;
    entry.label = row.label;
    entry.access_key = row.key;
    EXPECT_EQ(menu_item_text(entry), row.text) << row.label;
  }
}

TEST(TrayMenu, SettingsSubmenuInTableOrderWithTheirChecks) {
  const auto menu = menu_with_off(ToggleDirection::On, {"ask_keep_closed", "renew_countdown"});
  // Index 3 holds for the ON menu only: toggle, kill, separator, Settings. With the two timed
  // items of the OFF menu it would be index 5.
  const std::vector<MenuEntry>& settings = menu[3].submenu;
  const struct {
    const char* label;
    bool checked;
  } expected[] = {
      {"Close matched apps when the proxy is turned off", true},
      {"Keep matched apps closed while the proxy is off", true},
      {"Ask before keeping them closed (pop-up)", false},
      {"Auto-enable the proxy when a matched app starts", true},
      {"Auto-enable on claude.ai / anthropic.com DNS lookups", true},
      {"Check BBR2 + WebRTC policy on every enable", true},
      {"Always-on-top warning banner", true},
      {"Renewal countdown in the tooltip", false},
      {"Check the exit over IPv6 too (IPv6 bypass)", true},
      {"Notify when the guard closes, freezes or thaws apps", true},
  };
  ASSERT_EQ(settings.size(), std::size(expected));
  for (std::size_t i = 0; i < settings.size(); ++i) {
    SCOPED_TRACE(expected[i].label);
    EXPECT_EQ(settings[i].kind, MenuEntryKind::Command);
    // The id is 100 plus the position, so the third setting has id 102, which decode_menu_choice
    // must map to "ask_keep_closed".
    EXPECT_EQ(settings[i].id, 100 + i);
    EXPECT_EQ(settings[i].label, expected[i].label);
    EXPECT_EQ(settings[i].checked, expected[i].checked);
  }
}

// Besides the valid ids, the rows try the numbers just outside each range: 9 and 17 around the
// main items, 99 and 110 around the settings. These and the largest unsigned value must decode to
// Nothing, with no setting attached.
TEST(TrayMenu, ChosenIdsAndWhatTheyAskFor) {
  const struct {
    unsigned id;
    MenuCommand command;
    const char* key;
  } rows[] = {
      {0, MenuCommand::Nothing, nullptr},  // dismissed
      {10, MenuCommand::Toggle, nullptr},
      {11, MenuCommand::KillNow, nullptr},
      {12, MenuCommand::ReaddIcon, nullptr},
      {13, MenuCommand::ApplyTuning, nullptr},
      {14, MenuCommand::TimedOff, nullptr},
      {15, MenuCommand::TimedOff, nullptr},
      {16, MenuCommand::OpenLog, nullptr},
      {100, MenuCommand::FlipSetting, "kill_on_off"},
      {101, MenuCommand::FlipSetting, "close_while_off"},
      {102, MenuCommand::FlipSetting, "ask_keep_closed"},
      {103, MenuCommand::FlipSetting, "auto_enable"},
      {104, MenuCommand::FlipSetting, "dns_watch"},
      {105, MenuCommand::FlipSetting, "enforce_defaults"},
      {106, MenuCommand::FlipSetting, "banner"},
      {107, MenuCommand::FlipSetting, "renew_countdown"},
      {108, MenuCommand::FlipSetting, "ipv6_check"},
      {109, MenuCommand::FlipSetting, "notify"},
      {9, MenuCommand::Nothing, nullptr},
      {17, MenuCommand::Nothing, nullptr},
      {99, MenuCommand::Nothing, nullptr},
      {110, MenuCommand::Nothing, nullptr},
      {0xFFFFFFFFu, MenuCommand::Nothing, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.id);
    const MenuChoice choice = decode_menu_choice(row.id);
    EXPECT_EQ(choice.command, row.command);
    // Both timed items share one command, and the length in seconds tells them apart: 900 for id
    // 14 and 3600 for id 15.
    if (row.id == 14) EXPECT_EQ(choice.off_secs, 15 * 60);
    if (row.id == 15) EXPECT_EQ(choice.off_secs, 60 * 60);
    if (row.key) {
      // Must stop the test on null, because the next line reads through the pointer.
      ASSERT_NE(choice.setting, nullptr);
      EXPECT_STREQ(choice.setting->key, row.key);
    } else {
      EXPECT_EQ(choice.setting, nullptr);
    }
  }
}

TEST(TrayMenu, LogAndConsoleTexts) {
  EXPECT_EQ(menu_selected_line(0), "menu: selected 0");
  EXPECT_EQ(menu_selected_line(104), "menu: selected 104");
  EXPECT_EQ(setting_flipped_line("renew_countdown", false), "[settings] renew_countdown = off");
  EXPECT_EQ(setting_flipped_line("banner", true), "[settings] banner = on");
  // The line names the value that was asked for and then the one still in force, its opposite: a
  // failed change to off "stays on".
  EXPECT_EQ(setting_not_saved_line("banner", false, "settings.txt could not be written"),
            "[settings] banner = off not saved (settings.txt could not be written); it stays on");
  EXPECT_EQ(menu_fast_killed_line(2), "menu: fast-killed 2 claude process(es)");
  // The console text ends with a newline of its own, while the log line above has none.
  EXPECT_EQ(menu_fast_killed_console(0), "fast-killed 0 claude process(es)\n");
}

}  // namespace
}  // namespace qw
