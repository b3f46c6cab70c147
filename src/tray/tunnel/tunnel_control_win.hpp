// Running and ending the tunnel task, with the elevated fallbacks. Both
// block for seconds; they run on the worker that holds action_busy. Their
// outcome shows in the log and, later, through the health workers.
#pragma once

namespace qw {

void start_tunnel();
void stop_tunnel();

}  // namespace qw
