// The slow kill's and the process-id file's command lines. Exclusion entries
// and the file's path travel as literal text: each inside a PowerShell
// single-quoted string, inside the double-quoted -Command argument that
// powershell.exe splits by the C runtime's rules. In the filter the entries
// are regular-expression alternatives (-notmatch, case ignored); each is
// escaped there so that it means the same plain substring as it does to
// list_matched_trees.
#pragma once

#include <string>
#include <string_view>
#include <optional>
#include <vector>

#include "tray/base/guarded_apps.hpp"

namespace qw {

inline constexpr const char* SLOW_KILL_CLAUDE_LINE = "cmd.exe /c taskkill /F /T /IM claude.exe";

// entry with every regular-expression syntax character (^ $ \ . * + ? ( ) [
// ] { } |) behind a backslash; the same in .NET's and ECMAScript's syntax.
std::string regex_literal(std::string_view entry);

// "" without entries, else "-and $_.CommandLine -notmatch '{alternatives}' ".
std::string exclusion_filter(const std::vector<std::string>& entries);

// The query that writes the matching node.exe ids into the file; path is
// the file's full path (its backslashes become forward slashes).
std::string pid_file_command_line(const std::vector<std::string>& entries, std::string_view path);

// The sweep that stops the matching node.exe processes.
std::string slow_kill_node_command_line(const std::vector<std::string>& entries);

// The same for a list of guarded apps: its marked entries, each image with
// its markers as plain-substring alternatives; none when the list marks
// nothing. The default list gives the lines above, byte for byte.
std::optional<std::string> pid_file_command_line(const GuardedApps& apps,
                                                 const std::vector<std::string>& entries,
                                                 std::string_view path);
std::optional<std::string> slow_kill_marked_command_line(const GuardedApps& apps,
                                                         const std::vector<std::string>& entries);
// "cmd.exe /c taskkill /F /T /IM {image}" for each image matched by name
// alone, the name quoted when it holds more than letters, digits and . - _.
std::vector<std::string> slow_kill_named_command_lines(const GuardedApps& apps);

}  // namespace qw
