// The fatal-error hook and the entry of every worker thread.
#pragma once

#include <functional>
#include <string>

namespace qw {

// Unrecoverable failures anywhere (std::terminate, a fault no handler
// caught) log "PANIC: ..." and then end the process.
void install_fatal_hook();

// Runs body on a new detached thread. An exception that leaves body is
// logged as a PANIC and ends that worker only; the others go on. False
// (after a PANIC line) when the thread could not be started, so a caller
// that holds a flag for the worker can free it.
bool start_worker(const char* name, std::function<void()> body);

// Logs the exception in flight as a PANIC (call inside a catch block).
void log_current_exception_as_panic(const char* where);
// Logs "PANIC: {description}": the report of a worker's failed cycle.
void log_panic(const std::string& description);

}  // namespace qw
