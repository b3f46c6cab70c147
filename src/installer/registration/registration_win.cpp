#include "installer/registration/registration_win.hpp"

#include <windows.h>

#include <vector>

#include "core/domain/probe_pair_win.hpp"
#include "core/domain/state_files_win.hpp"
#include "core/support/child_process_win.hpp"
#include "core/support/file_io_win.hpp"
#include "core/support/handles_win.hpp"
#include "core/support/text.hpp"
#include "core/support/windows_paths.hpp"
#include "installer/base/folder_choice.hpp"
#include "installer/base/installer_constants.hpp"
#include "installer/base/setup_paths_win.hpp"
#include "installer/base/setup_texts.hpp"
#include "installer/dialogs/user_dialogs_win.hpp"
#include "installer/registration/registration.hpp"

namespace qw {
namespace {

// Hidden, with the installer's standard handles, waited for to the end.
bool run_hidden_to_end(const std::string& command_line) {
  ChildOptions options;
  options.inherit_std_handles = true;
  return run_child(command_line, options) == 0;
}

// False when both paths name the same file, or neither names one: a run
// from the setup copy itself must not copy the file onto itself.
bool copy_needed(const std::string& running, const std::string& setup_copy) {
  const auto from = canonical_path(running);
  const auto to = canonical_path(setup_copy);
  if (!from || !to) return from.has_value() != to.has_value();
  return ::CompareStringOrdinal(from->c_str(), static_cast<int>(from->size()), to->c_str(),
                                static_cast<int>(to->size()), TRUE) != CSTR_EQUAL;
}

void keep_setup_copy(const std::string& setup_copy) {
  const auto running = own_program_path();
  if (!running || !copy_needed(path_to_utf8(*running), setup_copy)) return;
  ::CopyFileW(running->c_str(), utf8_to_wide(setup_copy).c_str(), FALSE);
}

bool register_autostart(const std::string& folder, const char* program) {
  return run_hidden_to_end("\"" + join_path(folder, program) + "\" --install");
}

bool write_entry_value(HKEY key, const EntryValue& value) {
  const std::wstring name = utf8_to_wide(value.name);
  if (value.is_dword) {
    const DWORD number = value.number;
    return ::RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                            sizeof number) == ERROR_SUCCESS;
  }
  const std::wstring data = utf8_to_wide(value.text);
  return ::RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                          static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool write_uninstall_entry(const std::string& folder, const std::string& setup_copy) {
  HKEY raw = nullptr;
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, UNINSTALL_KEY, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, &raw, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  ScopedRegKey key(raw);
  bool all_written = true;
  for (const EntryValue& value :
       uninstall_entry_values(folder, setup_copy, join_path(folder, TRAY_FILE))) {
    all_written = write_entry_value(key.get(), value) && all_written;
  }
  return all_written;
}

// Offers the current exit IP as the pin; the summary line of the outcome.
std::string pin_exit_ip(const std::string& folder) {
  const std::string folder_pin = join_path(folder, PINNED_IP_FILE);
  if (is_file(folder_pin) || is_file(state_pin_path(read_env_var("USERPROFILE")))) {
    return pin_already_set_line();
  }
  const ExitPair exits = probe_exit_pair(/*want_ipv6=*/true);
  const auto& ip = exits.ipv4;
  if (!ip) return pin_not_set_line(folder_pin);
  const std::string ipv6 = exits.ipv6.value_or(std::string());
  if (ask_user(pin_prompt_text(*ip, ipv6), Ask::PinPrompt) != ANSWER_YES) {
    return pin_not_set_line(folder_pin);
  }
  // The IPv6 pin first: an IPv4 pin alone would make that IPv6 exit a
  // bypass the user just said is the tunnel's.
  if (!ipv6.empty() &&
      replace_file(path_from_utf8(join_path(folder, PINNED_IPV6_FILE)), ipv6) != 0) {
    return pin_not_set_line(folder_pin);
  }
  if (replace_file(path_from_utf8(folder_pin), *ip) != 0) return pin_not_set_line(folder_pin);
  return pin_set_line(*ip, ipv6);
}

// Started as the shell starts it, apart from the installer. explorer.exe
// expands %name% in the path it gets, so a path with a % in it would start
// another file: that one is started by its own path instead.
void start_program(const std::string& folder, const char* program) {
  ChildOptions options;
  options.no_window = false;
  options.wait = false;
  const std::string quoted = "\"" + join_path(folder, program) + "\"";
  run_child(quoted.find('%') == std::string::npos ? "explorer.exe " + quoted : quoted, options);
}

}  // namespace

void register_and_start(const std::string& folder) {
  const std::string setup_copy = join_path(folder, SETUP_FILE);
  keep_setup_copy(setup_copy);
  std::vector<std::string> lines{installed_line(folder)};
  for (const char* program : APP_FILES) {
    lines.push_back(autostart_line(program, register_autostart(folder, program)));
  }
  const std::string launcher = join_path(folder, KEEPALIVE_LAUNCHER_FILE);
  lines.push_back(keepalive_line(run_hidden_to_end(keepalive_create_command_line(launcher))));
  lines.push_back(entry_line(write_uninstall_entry(folder, setup_copy)));
  lines.push_back(pin_exit_ip(folder));
  for (const char* program : APP_FILES) start_program(folder, program);
  lines.push_back(started_line());
  ask_user(summary_text(lines), Ask::Notice);
}

}  // namespace qw
