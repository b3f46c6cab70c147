// The route watcher: an endless worker that follows the route out (the
// interface the routing table picks for a few public destinations), woken
// by the system's route, interface and address notifications and reading
// at least once a second besides. It reports only through the shared
// reading, the cache's change mark and the checker's wake.
#pragma once

#include "tray/base/tray_state_win.hpp"

namespace qw {

void route_watcher_main(Tray tray);

}  // namespace qw
