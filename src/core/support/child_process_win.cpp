#include "core/support/child_process_win.hpp"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/support/handles_win.hpp"
#include "core/support/system_programs.hpp"
#include "core/support/text.hpp"

namespace qw {
namespace {

std::wstring system_folder(SystemFolder folder) {
  wchar_t buffer[MAX_PATH];
  const UINT n = folder == SystemFolder::Windows ? ::GetSystemWindowsDirectoryW(buffer, MAX_PATH)
                                                 : ::GetSystemDirectoryW(buffer, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  std::wstring path(buffer, n);
  if (folder == SystemFolder::PowerShell) path += L"\\WindowsPowerShell\\v1.0";
  return path;
}

// The file CreateProcessW is to run: a system program's copy in its folder,
// or the absolute path the command line gives; empty for anything else.
std::wstring program_to_run(std::string_view command_line) {
  const std::string_view first = command_line_program(command_line);
  if (const auto program = find_system_program(first)) {
    const std::wstring folder = system_folder(program->folder);
    if (folder.empty()) return {};
    return folder + L"\\" + utf8_to_wide(program->file);
  }
  if (is_absolute_windows_path(first)) return utf8_to_wide(first);
  return {};
}

// A Unicode environment block: the entries sorted by name, as the system
// expects, each ending in a NUL, and one more NUL at the end.
std::wstring environment_block(const std::vector<std::string>& entries) {
  std::vector<std::wstring> sorted;
  for (const std::string& entry : entries) sorted.push_back(utf8_to_wide(entry));
  std::sort(sorted.begin(), sorted.end(), [](const std::wstring& a, const std::wstring& b) {
    const std::wstring name_a = a.substr(0, a.find(L'=')), name_b = b.substr(0, b.find(L'='));
    return ::CompareStringOrdinal(name_a.c_str(), static_cast<int>(name_a.size()), name_b.c_str(),
                                  static_cast<int>(name_b.size()), TRUE) == CSTR_LESS_THAN;
  });
  std::wstring block;
  for (const std::wstring& entry : sorted) block.append(entry).push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

}  // namespace

std::uint32_t run_child(std::string_view command_line, const ChildOptions& options) {
  const std::wstring application = program_to_run(command_line);
  const std::wstring folder = system_folder(SystemFolder::System);
  if (application.empty() || folder.empty()) return CHILD_NOT_CREATED;
  // CreateProcessW may write into the command line, so it gets its own copy.
  const std::wstring wide = utf8_to_wide(command_line);
  std::vector<wchar_t> buffer(wide.begin(), wide.end());
  buffer.push_back(L'\0');

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  if (options.no_window) {
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
  }
  if (options.inherit_std_handles) {
    startup.dwFlags |= STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  }
  std::wstring environment;
  DWORD flags = options.no_window ? CREATE_NO_WINDOW : 0;
  if (!options.environment.empty()) {
    environment = environment_block(options.environment);
    flags |= CREATE_UNICODE_ENVIRONMENT;
  }
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(application.c_str(), buffer.data(), nullptr, nullptr,
                        options.inherit_std_handles ? TRUE : FALSE, flags,
                        environment.empty() ? nullptr : environment.data(), folder.c_str(),
                        &startup, &info)) {
    return CHILD_NOT_CREATED;
  }
  ScopedHandle process(info.hProcess);
  ScopedHandle thread(info.hThread);
  if (!options.wait) return 0;
  ::WaitForSingleObject(process.get(), options.timeout_ms);
  DWORD code = CHILD_STILL_ACTIVE;
  if (!::GetExitCodeProcess(process.get(), &code)) code = CHILD_STILL_ACTIVE;
  return code;
}

std::uint32_t run_hidden(std::string_view command_line, unsigned timeout_ms) {
  ChildOptions options;
  options.timeout_ms = timeout_ms;
  return run_child(command_line, options);
}

void restrict_dll_search() { ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32); }

}  // namespace qw
