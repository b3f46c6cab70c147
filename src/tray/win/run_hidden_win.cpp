/*
 * Starts a child process with no visible window, waits up to the time-out and folds exit code,
 * time-out and failed start into one number.
 */
#include <windows.h>

#include <string>
#include <vector>

#include "core/text.hpp"
#include "core/win/handles.hpp"
#include "tray/tray_constants.hpp"
#include "tray/win/run_hidden.hpp"

namespace qw {

std::uint32_t run_hidden(std::string_view command_line, unsigned timeout_ms) {
  // CreateProcessW may write into the command line, so it gets its own copy.
  const std::wstring wide = utf8_to_wide(command_line);
  std::vector<wchar_t> buffer(wide.begin(), wide.end());
  // CreateProcessW reads up to a terminator, which copying the string's range leaves out.
  buffer.push_back(L'\0');

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &info)) {
    return RUN_NOT_CREATED;
  }
  win::ScopedHandle process(info.hProcess);
  win::ScopedHandle thread(info.hThread);
  ::WaitForSingleObject(process.get(), timeout_ms);
  // A time-out needs no branch of its own: GetExitCodeProcess reports 259 for a process that still
  // runs.
  DWORD code = RUN_STILL_ACTIVE;
  if (!::GetExitCodeProcess(process.get(), &code)) code = RUN_STILL_ACTIVE;
  return code;
}

}  // namespace qw
