// The switches, the settings.txt format and its lookup and rewrite rules.
// settings.txt itself is in settings_win.hpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qw {

struct SettingDef {
  const char* key;
  bool default_on;
};

// The order is the menu's (tray/menu gives each its text).
inline constexpr SettingDef SETTING_DEFS[] = {
    {"kill_on_off", true},
    {"close_while_off", true},
    {"ask_keep_closed", true},
    {"auto_enable", true},
    {"dns_watch", true},
    {"enforce_defaults", true},
    {"banner", true},
    {"renew_countdown", true},
    {"ipv6_check", true},
    {"notify", true},
};

using SettingsList = std::vector<std::pair<std::string, bool>>;

const SettingDef* find_setting_def(std::string_view key);
SettingsList parse_settings(std::string_view text);
// The last occurrence of key wins; otherwise the table default (off for a
// key outside the table).
bool lookup_setting(const SettingsList& list, std::string_view key);
// The file's new bytes after saving key=value into it (none: there is no
// file yet): the line that lookups honour for key, its last one, becomes
// "{key}={on|off}" and keeps its line end; every other byte stays, comments
// and unknown keys included; a key the file lacks gets a line of its own at
// the end, with the file's kind of line end. A file in UTF-16 stays UTF-16
// with its byte-order mark. None when key is not a table key, and for a file
// that is not valid in its own encoding (decode_text_file), which is left
// as it is rather than rewritten into something else.
std::optional<std::string> render_saved_settings(const std::optional<std::string>& file,
                                                 std::string_view key, bool value);

// What became of a save.
enum class SettingSave { Saved, Unreadable, Undecodable, NotWritten, UnknownKey };
// Why a save did not happen, for the log ("" for Saved).
const char* setting_save_failure_text(SettingSave outcome);

}  // namespace qw
