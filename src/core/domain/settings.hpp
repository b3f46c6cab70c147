// The switches, the settings.txt format and its lookup and rewrite
// rules (platform-free), and settings.txt in the state folder with a
// per-process one-second cache (Windows).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/support/file_io.hpp"

namespace qw {

struct SettingDef {
  const char* key;
  bool default_on;
  const char* description;
};

inline constexpr const char* WATCHED_DOMAIN_1 = "claude.ai";
inline constexpr const char* WATCHED_DOMAIN_2 = "anthropic.com";

inline constexpr SettingDef SETTING_DEFS[] = {
    {"kill_on_off", true, "Close matched apps when the proxy is turned off"},
    {"close_while_off", true, "Keep matched apps closed while the proxy is off"},
    {"ask_keep_closed", true, "Ask before keeping them closed (pop-up)"},
    {"auto_enable", true, "Auto-enable the proxy when a matched app starts"},
    {"dns_watch", true, "Auto-enable on claude.ai / anthropic.com DNS lookups"},
    {"enforce_defaults", true, "Check BBR2 + WebRTC policy on every enable"},
    {"banner", true, "Always-on-top warning banner"},
    {"renew_countdown", true, "Renewal countdown in the tooltip"},
    {"ipv6_check", true, "Check the exit over IPv6 too (IPv6 bypass)"},
    {"notify", true, "Notify when the guard closes, freezes or thaws apps"},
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

// settings.txt itself (settings_win.cpp).

NativePath settings_path();
SettingsList load_settings();
// Thread-safe; reads the file at most once per wall-clock second.
bool setting_enabled(std::string_view key);
// What became of a save.
enum class SettingSave { Saved, Unreadable, Undecodable, NotWritten, UnknownKey };
// Why a save did not happen, for the log ("" for Saved).
const char* setting_save_failure_text(SettingSave outcome);

// Changes the one line that lookups honour for key (render_saved_settings);
// keys outside the table change nothing. A file that cannot be read, or
// does not decode, is left as it is.
SettingSave save_setting(std::string_view key, bool value);

}  // namespace qw
