#include "installer/uninstall/uninstall_win.hpp"

#include <windows.h>

#include <vector>

#include "core/domain/autostart_win.hpp"
#include "core/domain/frozen_file.hpp"
#include "core/domain/process_list_win.hpp"
#include "core/domain/process_thaw_win.hpp"
#include "core/domain/state_files_win.hpp"
#include "core/domain/suite_names.hpp"
#include "core/support/child_process_win.hpp"
#include "core/support/file_io_win.hpp"
#include "core/support/handles_win.hpp"
#include "core/support/text.hpp"
#include "core/support/windows_paths.hpp"
#include "installer/base/installer_constants.hpp"
#include "installer/base/setup_paths_win.hpp"
#include "installer/base/setup_texts.hpp"
#include "installer/dialogs/user_dialogs_win.hpp"
#include "installer/payload/payload_table_win.hpp"
#include "installer/payload/payload_writer_win.hpp"
#include "installer/uninstall/uninstall.hpp"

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
  const auto running = own_program_path();
  if (!running) return std::nullopt;
  return parent_folder(path_to_utf8(*running));
}

// Each payload that is still there afterwards goes into left.files; the
// fresh files of an interrupted install go too, whatever their age.
void delete_payloads(const std::string& folder, Leftovers& left) {
  for (const Payload& payload : payload_table()) {
    const std::string path = join_path(folder, payload.name);
    const std::wstring wide = utf8_to_wide(path);
    // Read-only files go too.
    ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(wide.c_str());
    remove_leftover_temporaries(wide, 0);
    if (path_exists(wide)) left.files.push_back(path);
  }
}

// The task first: a keep-alive run between the stop and the deletion would
// start the tray again.
void delete_keepalive_task(Leftovers& left) {
  run_child(keepalive_delete_command_line(), ChildOptions{});
  // The query fails with 1 for a task that is not there; a query that could
  // not be made or did not end tells nothing, and nothing is claimed gone.
  left.keepalive_task = run_child(keepalive_query_command_line(), ChildOptions{}) != 1;
}

void stop_programs(Leftovers& left) {
  stop_running_apps();
  for (const char* image : APP_FILES) {
    // A process list that cannot be read shows nothing, not "none running".
    const auto pids = snapshot_pids_by_image(image);
    if (!pids || !pids->empty()) left.running.push_back(image);
  }
}

// Once the tray has ended: what it froze would otherwise stay suspended for
// good (a tunnel that never verified is a likely reason to uninstall).
void thaw_frozen_apps(const std::string& folder) {
  thaw_recorded_processes(utf8_to_wide(join_path(folder, FROZEN_FILE)));
}

void delete_file_and_note(const std::string& path, Leftovers& left) {
  const std::wstring wide = utf8_to_wide(path);
  ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
  ::DeleteFileW(wide.c_str());
  if (path_exists(wide)) left.files.push_back(path);
}

// The tray's own files beside the programs; one left behind is named, as a
// payload is.
void delete_tray_files(const std::string& folder, Leftovers& left) {
  delete_file_and_note(join_path(folder, FROZEN_FILE), left);
  delete_file_and_note(join_path(folder, PID_FILE), left);
  WIN32_FIND_DATAW found;
  ScopedFind find(::FindFirstFileW(utf8_to_wide(join_path(folder, ENFORCE_FILES_PATTERN)).c_str(), &found));
  if (!find) return;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    delete_file_and_note(join_path(folder, wide_to_utf8(std::wstring_view(found.cFileName))), left);
  } while (::FindNextFileW(find.get(), &found));
}

void remove_autostart_values(Leftovers& left) {
  for (const wchar_t* value : {TRAY_AUTOSTART_VALUE, WATCHER_AUTOSTART_VALUE}) {
    remove_autostart(value);
    if (read_autostart(value)) left.autostart.push_back(wide_to_utf8(std::wstring_view(value)));
  }
}

void delete_entry(Leftovers& left) {
  ::RegDeleteKeyW(HKEY_CURRENT_USER, UNINSTALL_KEY);
  HKEY raw = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, UNINSTALL_KEY, 0, KEY_READ, &raw) == ERROR_SUCCESS) {
    ::RegCloseKey(raw);
    left.entry = true;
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
  Leftovers left;
  delete_keepalive_task(left);
  stop_programs(left);
  thaw_frozen_apps(*folder);
  remove_autostart_values(left);
  delete_payloads(*folder, left);
  delete_tray_files(*folder, left);
  const bool keep = keep_uninstaller(left);
  if (!keep) delete_entry(left);
  // Told before the deferred removal starts: a message still open when it
  // runs would keep the setup copy in use, and it would stay behind.
  ask_user(removal_text(left, tunnel_task_name()), Ask::Notice);
  if (!keep) remove_setup_copy_and_folder(*folder);
  return nothing_left(left) ? 0 : 1;
}

}  // namespace qw
