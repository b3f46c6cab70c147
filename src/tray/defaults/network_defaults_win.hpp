// The defaults check run on every ON request: reads BBR2 and the browsers'
// WebRTC policy back and, when they drifted, launches the tuning script
// elevated, at most once per 30 minutes.
#pragma once

#include "tray/base/tray_state.hpp"

namespace qw {

// Blocking (up to 8 s per query, seven queries, and 3 s for the launch):
// callers run it on a worker. Safe to call from two threads at once: the
// checks run one after the other, so the second sees the first's prompt
// time and one drift launches the script once.
void check_network_defaults(TrayState& state);

}  // namespace qw
