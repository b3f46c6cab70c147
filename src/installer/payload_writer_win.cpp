#include <windows.h>

#include "core/process_list.hpp"
#include "core/write_access.hpp"
#include "core/text.hpp"
#include "core/win/handles.hpp"
#include "installer/installer_constants.hpp"
#include "installer/payload_table_win.hpp"
#include "installer/payload_writer_win.hpp"
#include "installer/setup_paths_win.hpp"
#include "installer/setup_texts.hpp"
#include "core/windows_paths.hpp"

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

std::optional<std::string> write_payloads(std::string_view folder) {
  if (const auto error = create_folder_chain(folder)) {
    return cant_create_text(folder, system_error_text(*error));
  }
  for (const Payload& payload : payload_table()) {
    const std::string path = join_path(folder, payload.name);
    for (int failed = 1;; ++failed) {
      const auto error = write_file_bytes(path, payload.bytes);
      if (!error) break;
      if (failed == PAYLOAD_WRITE_ATTEMPTS) return cant_write_text(path, system_error_text(*error));
      // A running copy may hold the file; its end releases it soon after.
      stop_running_apps();
      ::Sleep(PAYLOAD_RETRY_PAUSE_MS);
    }
  }
  return std::nullopt;
}

void stop_running_apps() {
  const ULONGLONG deadline = ::GetTickCount64() + STOP_WAIT_MS;
  for (const char* image : APP_FILES) {
    for (const std::uint32_t pid : find_pids_by_image(image)) {
      win::ScopedHandle process(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
      if (!process || !::TerminateProcess(process.get(), 0)) continue;
      // Ended, its files are free: no retry needed for them, and no
      // keep-alive finds it half gone.
      const ULONGLONG now = ::GetTickCount64();
      if (now < deadline) ::WaitForSingleObject(process.get(), static_cast<DWORD>(deadline - now));
    }
  }
}

}  // namespace qw
