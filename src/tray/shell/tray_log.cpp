/*
 * Builds the text of a tray log line, newline included, and puts the PANIC prefix before a
 * failure's description.
 */
#include "tray/shell/tray_log.hpp"

namespace qw {

std::string format_log_line(std::int64_t unix_seconds, std::string_view message) {
  std::string line = "[" + std::to_string(unix_seconds) + "] ";
  line.append(message);
  line += '\n';
  return line;
}

std::string panic_message(std::string_view description) {
  return "PANIC: " + std::string(description);
}

}  // namespace qw
