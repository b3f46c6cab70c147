#include <windows.h>

#include <string>

#include "core/state_files.hpp"
#include "core/win/handles.hpp"
#include "tray/shell/tray_log.hpp"
#include "tray/shell/tray_constants.hpp"
#include "tray/shell/tray_log_win.hpp"

namespace qw {
namespace {

const std::wstring& log_path() {
  static const std::wstring path = child_path(exe_dir(), TRAY_LOG_FILE);
  return path;
}

}  // namespace

void tray_log(std::string_view message) {
  const std::string line = format_log_line(unix_now(), message);
  // Append mode puts every write at the end, so threads and processes that
  // log at once never overwrite each other's lines; no lock is needed.
  win::ScopedFile file(::CreateFileW(log_path().c_str(), FILE_APPEND_DATA,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  DWORD written = 0;
  ::WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace qw
