// Writing the payloads into a folder, and stopping the suite's running
// programs so that their files can be replaced.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qw {

// What a payload write may do to running copies of the suite that hold its
// files: an extract leaves every program alone; an install ends those that
// run from the folder it writes (and only those).
enum class RunningCopies { Leave, StopThoseInFolder };

// Creates the folder with its missing parents, then writes every payload in
// table order, retrying a file that cannot be written after a pause (and,
// as running says, after stopping the copies that run from the folder).
// None on success, else one line of error text; files written before a
// failure stay. Shows nothing itself.
std::optional<std::string> write_payloads(std::string_view folder, RunningCopies running);
// The folder with its missing parents, each made for this user only; none
// on success, else one line of error text.
std::optional<std::string> create_install_folder(std::string_view folder);

// Asks every running vidiz-ovuv.exe, then every quillon-watch.exe, to close,
// ends one that does not within moments, and waits for each to end (a few
// seconds at most in all); best effort.
void stop_running_apps();
// The same for the copies whose program file lies directly in folder.
void stop_running_apps_in(std::string_view folder);

}  // namespace qw
