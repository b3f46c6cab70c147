/*
 * Suspends processes by id and returns the open handles, which are all that is needed later to
 * name or resume them. Each id is opened, matched again on that handle and then suspended; a step
 * that fails drops that id alone. The native suspend and resume calls may be unavailable, and then
 * nothing is suspended or resumed.
 */
#include "tray/guard/freeze_win.hpp"

#include <string>

#include "tray/guard/matched_apps_win.hpp"
#include "tray/guard/native_calls_win.hpp"
#include "tray/guard/process_identity_win.hpp"
#include "tray/shell/tray_log_win.hpp"

namespace qw {
namespace {

// PROCESS_SUSPEND_RESUME to freeze; querying the image name and, for
// node.exe, reading the command line to confirm first. Without the memory
// right a claude.exe can still be confirmed.
HANDLE open_for_freezing(std::uint32_t pid) {
  constexpr DWORD confirm_and_freeze = PROCESS_SUSPEND_RESUME | PROCESS_QUERY_LIMITED_INFORMATION;
  HANDLE process = ::OpenProcess(confirm_and_freeze | PROCESS_VM_READ, FALSE, pid);
  return process != nullptr ? process : ::OpenProcess(confirm_and_freeze, FALSE, pid);
}

bool still_matched(HANDLE process, std::uint32_t pid) {
  // The command line and the exclusions are passed as functions, so match_process can read them
  // when it needs them.
  return match_process(process_image_name(process), pid, ::GetCurrentProcessId(),
                       [process] { return read_process_command_line(process); },
                       read_kill_exclusions)
      .has_value();
}

}  // namespace

FrozenProcesses suspend_processes(const std::vector<std::uint32_t>& ids) {
  FrozenProcesses frozen;
  const auto suspend = native_process_calls().suspend;
  if (suspend == nullptr) return frozen;
  for (const std::uint32_t pid : ids) {
    win::ScopedHandle process(open_for_freezing(pid));
    // Skipping closes the handle, as process leaves its scope.
    if (!process || !still_matched(process.get(), pid)) continue;
    if (suspend(process.get()) != NT_SUCCESS_STATUS) continue;
    tray_log("suspended pid " + std::to_string(pid) + " until tunnel is verified");
    // Moving the handle out keeps it open, which also keeps the id from being reused.
    frozen.push_back(std::move(process));
  }
  return frozen;
}

std::vector<std::uint32_t> frozen_ids(const FrozenProcesses& frozen) {
  std::vector<std::uint32_t> ids;
  for (const win::ScopedHandle& process : frozen) ids.push_back(::GetProcessId(process.get()));
  return ids;
}

// Taken by value, so the handles close on return, after one resume for the one suspend each was
// given.
void resume_processes(FrozenProcesses frozen) {
  const auto resume = native_process_calls().resume;
  for (const win::ScopedHandle& process : frozen) {
    if (resume != nullptr) resume(process.get());
  }
}

}  // namespace qw
