// Time-outs and bounds of finding and closing the matched apps, as the
// behaviour names them.
#pragma once

#include <cstddef>

namespace qw {

// Detection and closing.
inline constexpr unsigned PID_QUERY_WAIT_MS = 200;
inline constexpr unsigned SLOW_KILL_TASKKILL_TIMEOUT_MS = 8000;
inline constexpr unsigned SLOW_KILL_POWERSHELL_TIMEOUT_MS = 20000;
inline constexpr std::size_t KILL_LIST_LINE_CHARS = 120;
// The fast kill's sweeps: the second ends what the apps started while the
// first was under way.
inline constexpr int FAST_KILL_SWEEPS = 2;

}  // namespace qw
