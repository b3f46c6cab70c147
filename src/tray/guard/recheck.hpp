// The guard's re-check: while the intent is on but nothing verified the
// tunnel since its last change, a probe of its own (at most one per 5 s,
// off the guard thread) tells whether traffic really leaves past it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tray/base/tray_state.hpp"

namespace qw {

inline constexpr const char* NO_LEAK_LINE =
    "[guard] re-check got no connectivity \u2014 no leak possible, not killing";
inline constexpr const char* FALSE_OFF_LINE =
    "[guard] false OFF \u2014 tunnel verified up, not killing";

enum class RecheckVerdict {
  NoConnectivity,  // no leak possible
  FalseOff,        // the pinned exit IP (or nothing pinned): the tunnel is up
  Leak,            // traffic leaves from another address
};
RecheckVerdict judge_recheck(std::string_view pinned, const std::optional<std::string>& ip);

// Records the re-check's answer: the reading, and unless a tunnel change
// came since its probe began, the display and its log line.
void record_recheck(TrayState& state, ProbeStart start,
                    const std::optional<std::string>& ip,
                    const std::function<void(std::string_view)>& log);

}  // namespace qw
