// The keep-closed question, asked after the first closing of an off period.
#pragma once

#include "tray/base/tray_state_win.hpp"

namespace qw {

// Call after winning asked_latch. Returns at once: the dialog runs on a
// thread of its own and stores the answer in keep_closed_choice. Nothing
// happens while the setting ask_keep_closed is off.
void keep_closed_question(const Tray& tray);

}  // namespace qw
