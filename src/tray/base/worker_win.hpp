// The entry of every worker thread of the tray.
#pragma once

#include <functional>

namespace qw {

// Runs body on a new detached thread. An exception that leaves body is
// logged as a PANIC and ends that worker only; the others go on. False
// (after a PANIC line) when the thread could not be started, so a caller
// that holds a flag for the worker can free it.
bool start_worker(const char* name, std::function<void()> body);

}  // namespace qw
