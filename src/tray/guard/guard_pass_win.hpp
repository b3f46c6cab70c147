// The guard: the tray's third endless worker.
#pragma once

#include "tray/base/tray_state_win.hpp"

namespace qw {

// Never returns.
void guard_main(Tray tray);

}  // namespace qw
