// Starts the guard's re-check probe on a worker of its own.
#pragma once

#include "tray/base/tray_state_win.hpp"

namespace qw {

// The guard set recheck_in_flight; the worker clears it when it ends. False
// when the worker could not start.
bool start_guard_recheck(const Tray& tray);

}  // namespace qw
