#include "tray/guard/auto_enable.hpp"

namespace qw {

bool exit_ip_verified(std::string_view pinned, const std::optional<std::string>& ip) {
  return ip && !pinned.empty() && *ip == pinned;
}

std::string auto_enabling_line(std::string_view reason) {
  return "[guard] " + std::string(reason) + " while tunnel is down \u2014 auto-enabling";
}

std::string action_busy_line(std::string_view reason) {
  return "[guard] " + std::string(reason) + ": another action in progress \u2014 skipping";
}

const char* not_verified_line(std::size_t held_count) {
  // With nothing held, the advice to restart claude would not apply.
  if (held_count == 0) return "[guard] tunnel did NOT come up (nothing was suspended)";
  return "[guard] tunnel did NOT come up after 60s \u2014 claude left suspended (safe). Restore "
         "the tunnel, then restart claude.";
}

}  // namespace qw
