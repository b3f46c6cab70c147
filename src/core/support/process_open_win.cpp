#include "core/support/process_open_win.hpp"

namespace qw {

std::optional<std::uint64_t> process_creation_time(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!::GetProcessTimes(process, &created, &exited, &kernel, &user)) return std::nullopt;
  return (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

ScopedHandle open_listed_process(std::uint32_t pid, std::uint64_t created, DWORD access) {
  ScopedHandle process(
      ::OpenProcess(access | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid)));
  if (!process) return {};  // the system's error stands
  if (process_creation_time(process.get()) != created) {
    process.reset();
    ::SetLastError(ERROR_NOT_FOUND);  // not the process the list showed
    return {};
  }
  return process;
}

std::vector<std::uint32_t> still_running(const std::vector<std::uint32_t>& pids) {
  std::vector<std::uint32_t> running;
  for (const std::uint32_t pid : pids) {
    const ScopedHandle process(::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid)));
    if (process && ::WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) continue;
    running.push_back(pid);
  }
  return running;
}

}  // namespace qw
