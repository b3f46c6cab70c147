#pragma once

namespace qw {

// Translates and dispatches the thread's messages until WM_QUIT or a failed
// fetch; the programs end with exit code 0 either way.
int run_message_loop();

}  // namespace qw
