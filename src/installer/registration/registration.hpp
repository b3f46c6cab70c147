// What the install registers, as data: the keep-alive task's command line,
// the Apps & Features values and the summary lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

// schtasks with the task name and the wscript.exe action, the launcher path
// inside backslash-escaped quotes; "/F" replaces an existing task.
std::string keepalive_create_command_line(std::string_view launcher);

struct EntryValue {
  const char* name;
  bool is_dword;
  std::string text;         // REG_SZ data
  std::uint32_t number = 0;  // REG_DWORD data
};

// The Apps & Features values in the order they are written.
std::vector<EntryValue> uninstall_entry_values(std::string_view folder, std::string_view setup_path,
                                               std::string_view tray_path);

// The summary's lines, one per step.
std::string installed_line(std::string_view folder);
std::string autostart_line(std::string_view program, bool ok);
std::string keepalive_line(bool ok);
std::string entry_line(bool ok);
// ipv6: the IPv6 exit pinned beside it, empty when none.
std::string pin_set_line(std::string_view ip, std::string_view ipv6 = {});
std::string pin_already_set_line();
std::string pin_not_set_line(std::string_view pin_path);
std::string started_line();

}  // namespace qw
