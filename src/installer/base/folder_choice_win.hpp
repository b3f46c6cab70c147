// The install folder proposed to the user: an existing install, else the
// folder of a running sing-box.exe, else the default folder.
#pragma once

#include "installer/base/folder_choice.hpp"

namespace qw {

FolderCandidate choose_install_candidate();

}  // namespace qw
