// The state files: their names and the rules for reading them and choosing
// their folder, functions of their inputs. The operations on them are in
// state_files_win.hpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/support/file_io.hpp"

namespace qw {

inline constexpr const char* STATE_FOLDER_NAME = ".quillon-watch";
inline constexpr const char* PROXY_STATE_FILE = "proxy-state.txt";
inline constexpr const char* PINNED_IP_FILE = "expected-exit-ip.txt";
inline constexpr const char* EXIT_IP_CACHE_FILE = "exit-ip-cache.txt";
// The IPv6 side: an optional pin, for a tunnel that carries IPv6, and the
// IPv6 exit's cache.
inline constexpr const char* PINNED_IPV6_FILE = "expected-exit-ipv6.txt";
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
std::optional<std::string> pinned_ip_from_text(std::string_view text);
// The trimmed content when it is a valid IPv6 address (compared by value).
std::optional<std::string> pinned_ipv6_from_text(std::string_view text);

}  // namespace qw
