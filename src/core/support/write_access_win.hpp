// The system's side of write_access.hpp: a path's descriptor judged, the
// running user, and folders created with the protected descriptor.
#pragma once

#include <optional>
#include <string>

#include "core/support/file_io.hpp"
#include "core/support/write_access.hpp"

namespace qw {

AccessVerdict judge_write_access(const NativePath& path);
// The running process's user as "S-1-…"; none when the system cannot tell.
std::optional<std::string> current_user_sid();
// Creates the folder with protected_folder_sddl for this user: 0, or the
// system's error (ERROR_ALREADY_EXISTS for a folder that is there). A
// descriptor that cannot be made is an error too: no folder is created
// open to others.
unsigned long create_protected_folder(const NativePath& path);

}  // namespace qw
