#include "core/support/process_wait_win.hpp"

#include <algorithm>

namespace qw {

ProcessWaits open_process_waits(const std::vector<std::uint32_t>& pids, std::size_t room) {
  ProcessWaits waits;
  for (const std::uint32_t pid : pids) {
    // Waiting needs nothing more than SYNCHRONIZE.
    ScopedHandle process(::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid)));
    if (!process || ::WaitForSingleObject(process.get(), 0) != WAIT_TIMEOUT) {
      waits.unwaitable.push_back(pid);
    } else if (waits.handles.size() >= room) {
      ++waits.left_out;
    } else {
      waits.handles.push_back(process.get());
      waits.owned.push_back(std::move(process));
    }
  }
  return waits;
}

WaitResult wait_for_any_exit(const ProcessWaits& waits, std::span<const HANDLE> others,
                             DWORD timeout_ms) {
  const std::size_t processes = waits.handles.size();
  const std::size_t count = processes + others.size();
  if (count == 0) {
    ::Sleep(timeout_ms);
    return {WaitEnd::TimedOut, 0};
  }
  if (count > MAXIMUM_WAIT_OBJECTS) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return {WaitEnd::Failed, 0};
  }
  HANDLE objects[MAXIMUM_WAIT_OBJECTS];
  std::copy(others.begin(), others.end(), std::copy(waits.handles.begin(), waits.handles.end(), objects));
  const DWORD woke = ::WaitForMultipleObjects(static_cast<DWORD>(count), objects, FALSE, timeout_ms);
  if (woke == WAIT_TIMEOUT) return {WaitEnd::TimedOut, 0};
  // WAIT_FAILED and the abandoned range lie past the signalled one.
  const std::size_t index = woke - WAIT_OBJECT_0;
  if (index >= count) return {WaitEnd::Failed, 0};
  if (index < processes) return {WaitEnd::ProcessEnded, index};
  return {WaitEnd::ObjectSignalled, index - processes};
}

}  // namespace qw
