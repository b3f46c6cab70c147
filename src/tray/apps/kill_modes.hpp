// What "--kill-list" and "--kill-now" print.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tray/apps/matched_apps.hpp"

namespace qw {

// The first n Unicode scalar values of UTF-8 text (invalid bytes count as
// one U+FFFD each).
std::string cut_scalars(std::string_view utf8, std::size_t n);

// "pid {pid}  {name}  {command line cut to 120 characters}\n"; a descendant
// of the app above it is the same line indented by two blanks.
std::string kill_list_line(const MatchedTarget& target, bool descendant = false);
// "{n} target(s)\n": every line listed, the descendants too.
std::string kill_count_line(std::size_t n);
// "fast-killed {n} claude process(es)", the printed line without its line end
// and the log message after "[kill-now] ".
std::string fast_killed_text(unsigned n);

}  // namespace qw
