#include "installer/payload/payload_writer_win.hpp"

#include <windows.h>

#include <vector>

#include "core/domain/process_snapshot_win.hpp"
#include "core/support/file_io.hpp"
#include "core/support/handles_win.hpp"
#include "core/support/process_entry.hpp"
#include "core/support/process_open_win.hpp"
#include "core/support/text.hpp"
#include "core/support/windows_paths.hpp"
#include "core/support/write_access_win.hpp"
#include "installer/base/installer_constants.hpp"
#include "installer/base/setup_paths_win.hpp"
#include "installer/base/setup_texts.hpp"
#include "installer/payload/payload_table_win.hpp"

namespace qw {
namespace {

// None once the folder and its parents exist, else the system's error. Each
// folder made here lets in only this user, SYSTEM and Administrators, so
// that no other user can change the programs or the scripts in it.
std::optional<DWORD> create_folder_chain(std::string_view folder) {
  for (const std::string& step : folder_chain(folder)) {
    const DWORD error = create_protected_folder(utf8_to_wide(step));
    if (error == ERROR_SUCCESS) continue;
    // Roots and shares refuse creation in many ways; existing is what counts.
    if (is_folder(step)) continue;
    return error;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> create_install_folder(std::string_view folder) {
  if (const auto error = create_folder_chain(folder)) {
    return cant_create_text(folder, system_error_text(*error));
  }
  return std::nullopt;
}

std::optional<std::string> write_payloads(std::string_view folder, RunningCopies running) {
  if (auto error = create_install_folder(folder)) return error;
  for (const Payload& payload : payload_table()) {
    const std::string path = join_path(folder, payload.name);
    for (int failed = 1;; ++failed) {
      const unsigned long error = replace_file(path_from_utf8(path), payload.bytes());
      if (error == 0) break;
      if (failed == PAYLOAD_WRITE_ATTEMPTS) return cant_write_text(path, system_error_text(error));
      // A running copy may hold the file; its end releases it soon after. A
      // scanner's hold ends by itself.
      if (running == RunningCopies::StopThoseInFolder) stop_running_apps_in(folder);
      ::Sleep(PAYLOAD_RETRY_PAUSE_MS);
    }
  }
  return std::nullopt;
}

namespace {

// The folder of the process's program file, asking for no more than that.
std::optional<std::wstring> program_folder(HANDLE process) {
  std::vector<wchar_t> buffer(32768);
  DWORD size = static_cast<DWORD>(buffer.size());
  if (!::QueryFullProcessImageNameW(process, 0, buffer.data(), &size)) return std::nullopt;
  return parent_folder(std::wstring_view(buffer.data(), size));
}

bool same_folder(const std::wstring& a, const std::wstring& b) {
  const std::wstring x = strip_trailing_separators(a), y = strip_trailing_separators(b);
  return ::CompareStringOrdinal(x.c_str(), static_cast<int>(x.size()), y.c_str(),
                                static_cast<int>(y.size()), TRUE) == CSTR_EQUAL;
}

BOOL CALLBACK close_window_of(HWND window, LPARAM pid) {
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  if (owner == static_cast<DWORD>(pid)) ::PostMessageW(window, WM_CLOSE, 0, 0);
  return TRUE;
}

// Asks the process to end as a user's close would (the tray writes what its
// log still holds), and waits for that a moment; true when it ended.
bool closed_on_request(HANDLE process, std::uint32_t pid, ULONGLONG deadline) {
  ::EnumWindows(close_window_of, static_cast<LPARAM>(pid));
  const ULONGLONG now = ::GetTickCount64();
  const ULONGLONG until = now + CLOSE_WAIT_MS < deadline ? now + CLOSE_WAIT_MS : deadline;
  return now < until &&
         ::WaitForSingleObject(process, static_cast<DWORD>(until - now)) == WAIT_OBJECT_0;
}

// Every running program of the suite, or those in folder when there is one.
void stop_apps(const std::optional<std::wstring>& folder) {
  const ULONGLONG deadline = ::GetTickCount64() + STOP_WAIT_MS;
  ProcessSnapshot snapshot;
  if (!snapshot.refresh()) return;
  for (const ProcessEntry& entry : snapshot.entries()) {
    bool app = false;
    for (const char* image : APP_FILES) app = app || image_is(entry.image, image);
    if (!app) continue;
    // Opened as the process the list showed and ended through that handle:
    // an id the system handed to another process since is never ended.
    ScopedHandle process = open_listed_process(
        entry.pid, entry.created, PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION);
    if (!process) continue;
    if (folder) {
      const auto from = program_folder(process.get());
      if (!from || !same_folder(*from, *folder)) continue;
    }
    if (closed_on_request(process.get(), entry.pid, deadline)) continue;
    if (!::TerminateProcess(process.get(), 0)) continue;
    // Ended, its files are free: no retry needed for them, and no
    // keep-alive finds it half gone.
    const ULONGLONG now = ::GetTickCount64();
    if (now < deadline) ::WaitForSingleObject(process.get(), static_cast<DWORD>(deadline - now));
  }
}

}  // namespace

void stop_running_apps() { stop_apps(std::nullopt); }

void stop_running_apps_in(std::string_view folder) {
  stop_apps(utf8_to_wide(absolute_path(std::string(folder))));
}

}  // namespace qw
