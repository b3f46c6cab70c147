// The Windows programs that the suite runs as child processes, and where
// Windows keeps each one. A command line that names one of them by its bare
// name runs the copy in that folder, never one found in the program's own
// folder, the current folder or on PATH.
#pragma once

#include <optional>
#include <string_view>

namespace qw {

enum class SystemFolder {
  System,      // GetSystemDirectoryW: C:\Windows\System32
  Windows,     // GetSystemWindowsDirectoryW: C:\Windows
  PowerShell,  // System32\WindowsPowerShell\v1.0
};

struct SystemProgram {
  const char* name;  // as command lines name it
  SystemFolder folder;
  const char* file;  // the file in that folder
};

inline constexpr SystemProgram SYSTEM_PROGRAMS[] = {
    {"cmd", SystemFolder::System, "cmd.exe"},
    {"powershell", SystemFolder::PowerShell, "powershell.exe"},
    {"schtasks", SystemFolder::System, "schtasks.exe"},
    {"taskkill", SystemFolder::System, "taskkill.exe"},
    {"wscript", SystemFolder::System, "wscript.exe"},
    {"reg", SystemFolder::System, "reg.exe"},
    {"netsh", SystemFolder::System, "netsh.exe"},
    {"explorer", SystemFolder::Windows, "explorer.exe"},
    // The tray's "Open log": the system's own editor for text files.
    {"notepad", SystemFolder::System, "notepad.exe"},
};

// The first word of a command line as CreateProcess reads it: up to the
// first blank or tab, or the text inside a leading pair of quotes.
std::string_view command_line_program(std::string_view command_line);

// The table row for a bare program name ("cmd.exe", "powershell"), ASCII
// case ignored, ".exe" optional; none for paths and unknown names.
std::optional<SystemProgram> find_system_program(std::string_view name);

// True for an absolute path (a drive letter and a backslash, or a UNC
// path): the only other kind of program a command line may name.
bool is_absolute_windows_path(std::string_view path);

}  // namespace qw
