// frozen-pids.txt beside the program: the processes the tray holds frozen,
// so that a tray started after one that ended (a crash, an update's stop)
// takes them back and thaws them at the next verified-on. One line per
// process, "{pid} {creation time}", the time in the system's 100 ns units.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tray/guard/frozen_set.hpp"

namespace qw {

inline constexpr const char* FROZEN_FILE = "frozen-pids.txt";

std::string format_frozen_file(const std::vector<ProcessKey>& keys);
// Lines that are not two decimal numbers (a damaged file) are skipped.
std::vector<ProcessKey> parse_frozen_file(std::string_view text);

}  // namespace qw
