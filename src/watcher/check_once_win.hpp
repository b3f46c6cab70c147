// The one-shot health report of "--check-once".
#pragma once

#include "watcher/watcher_shared.hpp"

namespace qw {

// Prints the report through console_print and returns the exit code
// (0 OK, 1 leak, 2 offline, 3 no pinned IP). Probes live; the cache is
// neither read nor written.
int run_check_once(WatcherShared& shared);

}  // namespace qw
