// The consent prompt for a script: the tuning launch of the defaults check
// and the tuning run.
#pragma once

#include <string>
#include <string_view>

namespace qw {

// powershell -NoProfile -Command "Start-Process -Verb RunAs [-Wait] -FilePath
// '{file}'", the file's single quotes doubled so it cannot end its string (a
// Windows path holds no double quote).
std::string run_elevated_command_line(std::string_view file, bool wait);

}  // namespace qw
