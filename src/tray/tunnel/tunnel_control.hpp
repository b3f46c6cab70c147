// The command lines that run and end the tunnel task, with the task name
// carried as one unchanged schtasks argument through every layer
// (core/support/quoting.hpp): the elevated lines nest the cmd text in a PowerShell
// single-quoted string, inside a double-quoted -Command argument of
// powershell.exe, and Start-Process joins its -ArgumentList items with
// blanks into cmd.exe's command line.
// The default name needs none of it and yields the plain lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qw {

// The name as cmd.exe must see it after /c; none when no quoting can carry
// it (a CR or LF ends cmd's command).
std::optional<std::string> task_name_for_cmd(std::string_view task);

// The full command lines; none when the name cannot be carried.
std::optional<std::string> start_command_line(std::string_view task);
std::optional<std::string> start_elevated_command_line(std::string_view task);
std::optional<std::string> end_command_line(std::string_view task);
std::string kill_sing_box_command_line();
std::optional<std::string> stop_elevated_command_line(std::string_view task);

}  // namespace qw
