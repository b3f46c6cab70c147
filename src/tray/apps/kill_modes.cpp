/*
 * Formats the listing and the kill result as strings without printing them, cutting long command
 * lines between code points so that the text stays valid UTF-8.
 */
#include "tray/apps/kill_modes.hpp"

#include "core/support/text.hpp"
#include "tray/apps/apps_constants.hpp"

namespace qw {

std::string cut_scalars(std::string_view utf8, std::size_t n) {
  const std::string clean = sanitize_utf8(utf8);
  std::size_t count = 0;
  for (std::size_t i = 0; i < clean.size(); ++i) {
    // A scalar value starts at every byte that is not a continuation byte.
    if ((static_cast<unsigned char>(clean[i]) & 0xC0) != 0x80 && count++ == n) {
      // Here i is where scalar n + 1 starts: for "aéb" and n = 2 that is byte 3, so the three
      // bytes of "aé" are returned.
      return clean.substr(0, i);
    }
  }
  return clean;
}

std::string kill_list_line(const MatchedTarget& target, bool descendant) {
  return (descendant ? "  pid " : "pid ") + std::to_string(target.pid) + "  " + target.image + "  " +
         cut_scalars(target.command_line, KILL_LIST_LINE_CHARS) + "\n";
}

std::string kill_count_line(std::size_t n) { return std::to_string(n) + " target(s)\n"; }

std::string fast_killed_text(unsigned n) {
  return "fast-killed " + std::to_string(n) + " claude process(es)";
}

}  // namespace qw
