// What a process handle tells about the process: its image name and its
// command line. Working on a handle, not an id, these describe exactly the
// process the handle holds, even when its id is given to another later.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace qw {

// The image file name (no folder); empty when it cannot be queried. Needs
// PROCESS_QUERY_LIMITED_INFORMATION.
std::string process_image_name(HANDLE process);

// The command line out of the process's memory; none on any failure. Needs
// PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ.
std::optional<std::string> read_process_command_line(HANDLE process);

}  // namespace qw
