// "Apply tuning" on Windows: the hand-over on the window thread and the
// one-shot tuning worker.
#pragma once

#include <string>

#include "tray/base/tray_state_win.hpp"

namespace qw {

// Window thread, with action_busy already won by the menu command. Without
// the script beside the program it logs so and frees action_busy at once;
// otherwise it starts apply_tuning on a thread of its own.
void hand_over_tuning(const Tray& tray);

// The tuning worker: freezes the matched apps, runs the script elevated
// and waits for it, thaws the apps once the exit IP is the pinned one, and
// frees action_busy.
void apply_tuning(const std::string& script_path, const Tray& tray);

}  // namespace qw
