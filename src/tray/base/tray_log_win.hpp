// vidiz-ovuv.log in the program folder: one "[{unix_seconds}] {message}"
// line per event, opened, appended and closed per line.
#pragma once

#include <string_view>

namespace qw {

// Callable from any thread; a file that cannot be opened or written drops
// the line silently.
void tray_log(std::string_view message);
// Writes a repeat count still held, for a tray that is told to end.
void flush_tray_log();

}  // namespace qw
