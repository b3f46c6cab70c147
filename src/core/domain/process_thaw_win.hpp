// Thawing what a tray left frozen, from outside any tray: the uninstall's
// job once it has ended the tray.
#pragma once

#include <cstddef>

#include "core/support/file_io.hpp"

namespace qw {

// Resumes each process that frozen_file lists and that is still the process
// recorded (id and creation time), as often as the file says it is owed;
// how many were resumed. A file that is missing or damaged thaws what it
// still names and nothing else.
std::size_t thaw_recorded_processes(const NativePath& frozen_file);

}  // namespace qw
