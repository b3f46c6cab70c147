// The fatal-error hook and the tray's PANIC lines.
#pragma once

#include <string>

namespace qw {

// Unrecoverable failures anywhere (std::terminate, a fault no handler
// caught) log "PANIC: ..." and then end the process.
void install_fatal_hook();

// Logs the exception in flight as a PANIC (call inside a catch block).
void log_current_exception_as_panic(const char* where);
// Logs "PANIC: {description}": the report of a worker's failed cycle.
void log_panic(const std::string& description);

}  // namespace qw
