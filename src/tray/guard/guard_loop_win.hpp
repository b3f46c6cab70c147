// The guard: the tray's third endless worker.
#pragma once

#include "tray/shell/tray_shell_objects_win.hpp"

namespace qw {

// Never returns.
void guard_loop(Tray tray);

}  // namespace qw
