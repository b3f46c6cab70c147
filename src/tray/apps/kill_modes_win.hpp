// The one-shot modes "--kill-list" and "--kill-now", which run beside a
// running tray.
#pragma once

namespace qw {

// Prints the matched processes; exit code 0.
int run_kill_list();
// Closes them at once and says how many; exit code 0.
int run_kill_now();

}  // namespace qw
