// The state files: their names, the rules for reading them and choosing
// their folder (functions of their inputs, platform-free), and the
// operations on them (Windows). Best effort: no operation reports an error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/support/file_io.hpp"

namespace qw {

inline constexpr const char* STATE_FOLDER_NAME = ".quillon-watch";
inline constexpr const char* PROXY_STATE_FILE = "proxy-state.txt";
inline constexpr const char* EXPECTED_IP_FILE = "expected-exit-ip.txt";
inline constexpr const char* EXIT_IP_CACHE_FILE = "exit-ip-cache.txt";
// The IPv6 side: an optional pin, for a tunnel that carries IPv6, and the
// IPv6 exit's cache.
inline constexpr const char* EXPECTED_IPV6_FILE = "expected-exit-ipv6.txt";
inline constexpr const char* EXIT_IPV6_CACHE_FILE = "exit-ipv6-cache.txt";
inline constexpr const char* TUNNEL_CHANGE_FILE = "tunnel-change.txt";
inline constexpr const char* SETTINGS_FILE = "settings.txt";
inline constexpr const char* RENEW_DEADLINE_FILE = "renew-deadline.txt";

// The program folder when it holds expected-exit-ip.txt or USERPROFILE is
// unusable (none or empty); otherwise USERPROFILE\.quillon-watch.
NativePath choose_state_dir(const NativePath& exe_dir, const std::optional<std::string>& userprofile);

// "off" after trimming, ASCII case ignored.
bool intent_text_is_off(std::string_view text);
// The trimmed content when it is a valid IPv4 address.
std::optional<std::string> expected_ip_from_text(std::string_view text);
// The trimmed content when it is a valid IPv6 address (compared by value).
std::optional<std::string> expected_ipv6_from_text(std::string_view text);

// The operations (state_files_win.cpp).

// Folder of the running executable, "." when it cannot be determined.
NativePath exe_dir();
// May create %USERPROFILE%\.quillon-watch; decided afresh on every call.
NativePath state_dir();
NativePath proxy_state_path();
NativePath expected_ip_path();
NativePath exit_ip_cache_path();
NativePath expected_ipv6_path();
NativePath exit_ipv6_cache_path();

std::optional<std::string> read_expected_ip();
// None also for a damaged file: then every IPv6 answer counts as a bypass.
std::optional<std::string> read_expected_ipv6();
bool proxy_marked_off();
void write_proxy_state(bool on);
std::optional<std::int64_t> read_renew_deadline();
std::string tunnel_task_name();
// Wall clock in Unix seconds; 0 before 1970.
std::int64_t unix_now();

// An environment variable as UTF-8, or none when unset or not valid Unicode.
std::optional<std::string> read_env_var(const char* name);

}  // namespace qw
