// The shell's folder browser, for "No — choose another folder".
#pragma once

#include <optional>
#include <string>

namespace qw {

// The chosen folder's path; none when the user cancelled or the choice has
// no file-system path.
std::optional<std::string> browse_for_install_folder();

}  // namespace qw
