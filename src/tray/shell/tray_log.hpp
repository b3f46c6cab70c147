// The tray log's line format.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qw {

// "[{unix_seconds}] {message}\n"
std::string format_log_line(std::int64_t unix_seconds, std::string_view message);
// What the fatal-error hook logs.
std::string panic_message(std::string_view description);

}  // namespace qw
