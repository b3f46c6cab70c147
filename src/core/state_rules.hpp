// The reading rules of the state files and the state-folder choice, as
// functions of their inputs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/file_io.hpp"

namespace qw {

inline constexpr const char* STATE_FOLDER_NAME = ".quillon-watch";
inline constexpr const char* PROXY_STATE_FILE = "proxy-state.txt";
inline constexpr const char* EXPECTED_IP_FILE = "expected-exit-ip.txt";
inline constexpr const char* EXIT_IP_CACHE_FILE = "exit-ip-cache.txt";
inline constexpr const char* TUNNEL_CHANGE_FILE = "tunnel-change.txt";
inline constexpr const char* SETTINGS_FILE = "settings.txt";
inline constexpr const char* RENEW_DEADLINE_FILE = "renew-deadline.txt";
inline constexpr const char* DEFAULT_TUNNEL_TASK = "sing-box-tun";
// Image name of the tunnel process that both programs look for.
inline constexpr const char* TUNNEL_IMAGE = "sing-box.exe";

// The program folder when it holds expected-exit-ip.txt or USERPROFILE is
// unusable (none or empty); otherwise USERPROFILE\.quillon-watch.
NativePath choose_state_dir(const NativePath& exe_dir, const std::optional<std::string>& userprofile);

// "off" after trimming, ASCII case ignored.
bool intent_text_is_off(std::string_view text);
// The trimmed content when it is a valid IPv4 address.
std::optional<std::string> expected_ip_from_text(std::string_view text);

}  // namespace qw
