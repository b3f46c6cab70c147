// A thread that runs one function and ends; nobody waits for it.
#pragma once

#include <functional>

namespace qw {

// False when the system cannot start the thread. An exception that leaves
// body ends the process through std::terminate, as with std::thread.
bool start_detached_thread(std::function<void()> body);

}  // namespace qw
