// Per-user Run values (HKCU\Software\Microsoft\Windows\CurrentVersion\Run).
#pragma once

#include <optional>
#include <string>

namespace qw {

inline constexpr const wchar_t* RUN_KEY = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Writes "\"{exe path}\"" and prints the outcome on stdout or stderr.
void install_autostart(const wchar_t* value_name);
void remove_autostart(const wchar_t* value_name);
std::optional<std::string> read_autostart(const wchar_t* value_name);

}  // namespace qw
