#include <windows.h>

#include <vector>

#include "core/autostart.hpp"
#include "core/child_process.hpp"
#include "core/text.hpp"
#include "installer/installer_constants.hpp"
#include "installer/payload_table_win.hpp"
#include "installer/payload_writer_win.hpp"
#include "installer/setup_paths_win.hpp"
#include "installer/setup_texts.hpp"
#include "installer/uninstall_steps.hpp"
#include "installer/uninstall_win.hpp"
#include "installer/user_dialogs_win.hpp"
#include "core/windows_paths.hpp"

namespace qw {
namespace {

// The entry's InstallLocation as text, trailing NULs dropped.
std::optional<std::string> read_install_location() {
  const DWORD flags = RRF_RT_ANY | RRF_NOEXPAND;
  DWORD size = 0;
  if (::RegGetValueW(HKEY_CURRENT_USER, UNINSTALL_KEY, L"InstallLocation", flags, nullptr, nullptr,
                     &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
  if (::RegGetValueW(HKEY_CURRENT_USER, UNINSTALL_KEY, L"InstallLocation", flags, nullptr,
                     buffer.data(), &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::wstring_view text(buffer.data(), size / sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') text.remove_suffix(1);
  return wide_to_utf8(text);
}

// An empty value names no folder: the payload names alone would point into
// whatever the current folder happens to be.
std::optional<std::string> install_folder() {
  if (auto location = read_install_location(); location && !location->empty()) return location;
  const auto running = running_program_path();
  if (!running) return std::nullopt;
  return parent_folder(*running);
}

void delete_payloads(const std::string& folder) {
  for (const Payload& payload : payload_table()) {
    const std::wstring path = utf8_to_wide(join_path(folder, payload.name));
    // Read-only files go too.
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(path.c_str());
  }
}

// The running setup copy cannot delete itself: cmd.exe does it once this
// process has ended, then removes the folder if nothing else is left in it.
void remove_setup_copy_and_folder(const std::string& folder) {
  const std::string setup_copy = join_path(folder, SETUP_FILE);
  if (!is_file(setup_copy)) {
    ::RemoveDirectoryW(utf8_to_wide(folder).c_str());
    return;
  }
  const ChildCommand removal = self_removal_command(setup_copy, folder, windows_folder());
  ChildOptions options;
  options.wait = false;
  options.environment = removal.environment;
  run_child(removal.command_line, options);
}

}  // namespace

int run_uninstall() {
  const auto folder = install_folder();
  if (!folder) fail_and_exit(NO_INSTALL_FOLDER);
  if (ask_user(uninstall_prompt_text(*folder), Ask::UninstallConfirm) != ANSWER_YES) return 0;
  stop_running_apps();
  run_child(KEEPALIVE_DELETE_COMMAND_LINE, ChildOptions{});
  remove_autostart(TRAY_AUTOSTART_VALUE);
  remove_autostart(WATCHER_AUTOSTART_VALUE);
  delete_payloads(*folder);
  ::RegDeleteKeyW(HKEY_CURRENT_USER, UNINSTALL_KEY);
  // Told before the deferred removal starts: a message still open when it
  // runs would keep the setup copy in use, and it would stay behind.
  ask_user(removed_text(), Ask::Notice);
  remove_setup_copy_and_folder(*folder);
  return 0;
}

}  // namespace qw
