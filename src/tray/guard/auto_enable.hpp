// The auto-enable's verification rule and its log texts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qw {

// The probed exit IP equals the pinned one byte for byte; nothing pinned
// never verifies.
bool exit_ip_verified(std::string_view pinned, const std::optional<std::string>& ip);

std::string auto_enabling_line(std::string_view reason);
std::string action_busy_line(std::string_view reason);
inline constexpr const char* VERIFIED_LINE = "[guard] tunnel verified up \u2014 claude resumed";
// After the last attempt failed; held_count: the processes left frozen.
const char* not_verified_line(std::size_t held_count);

}  // namespace qw
