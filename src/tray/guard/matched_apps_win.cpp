#include "tray/guard/matched_apps_win.hpp"

#include "core/child_process.hpp"
#include "core/process_open_win.hpp"
#include "core/process_snapshot_win.hpp"
#include "core/state_files.hpp"
#include "core/text.hpp"
#include "tray/base/tray_log_win.hpp"
#include "tray/guard/frozen_set_win.hpp"
#include "tray/guard/guard_constants.hpp"
#include "tray/base/guarded_apps_win.hpp"
#include "tray/guard/pid_file.hpp"
#include "tray/guard/process_identity_win.hpp"
#include "tray/guard/ps_queries.hpp"

namespace qw {
namespace {

// Reading the command line; the callers add what they act with.
constexpr DWORD READ_ACCESS = PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ;

}  // namespace

std::optional<std::string> read_command_line(std::uint32_t pid) {
  // Querying the process and reading its memory, nothing more (0x1010).
  ScopedHandle process(::OpenProcess(READ_ACCESS, FALSE, pid));
  if (!process) return std::nullopt;
  return read_process_command_line(process.get());
}

std::vector<std::string> read_kill_exclusions() {
  return parse_kill_exclusions(read_env_var(KILL_EXCLUDE_ENV));
}

std::vector<ConfirmedTarget> enumerate_matched(DWORD access) {
  std::vector<ConfirmedTarget> targets;
  ProcessSnapshot snapshot;
  if (!snapshot.refresh()) return targets;
  const auto own = static_cast<std::uint32_t>(::GetCurrentProcessId());
  const GuardedApps apps = current_guarded_apps();
  for (const ProcessEntry& entry : snapshot.entries()) {
    if (classify_image(apps, entry.image) == MatchedImage::Other) continue;
    ScopedHandle process = open_listed_process(entry.pid, entry.created, access | READ_ACCESS);
    if (!process) continue;
    const HANDLE handle = process.get();
    auto target = match_process(apps, wide_to_utf8(entry.image), entry.pid, own,
                                [handle] { return read_process_command_line(handle); },
                                read_kill_exclusions);
    if (target) targets.push_back({std::move(*target), {entry.pid, entry.created}, std::move(process)});
  }
  return targets;
}

std::vector<MatchedTarget> list_matched_targets() {
  std::vector<MatchedTarget> targets;
  // Only the description is moved out; the handles go with the temporary vector after the loop.
  for (ConfirmedTarget& confirmed : enumerate_matched(0)) targets.push_back(std::move(confirmed.target));
  return targets;
}

unsigned fast_kill_matched() {
  unsigned ended = 0;
  for (const ConfirmedTarget& confirmed : enumerate_matched(PROCESS_TERMINATE)) {
    // Counts the calls that succeed. TerminateProcess does not wait for the end, so a counted
    // process may still exist for a moment.
    if (::TerminateProcess(confirmed.handle.get(), 1)) ++ended;
  }
  return ended;
}

std::size_t freeze_matched_until_verified() {
  for (const ConfirmedTarget& confirmed : enumerate_matched(PROCESS_SUSPEND_RESUME | SYNCHRONIZE)) {
    freeze_process(confirmed.key, Hold::UntilVerified, confirmed.handle.get());
  }
  // Asks for the total held under this kind instead of counting the turns of the loop.
  return frozen_count(Hold::UntilVerified);
}

void slow_kill_matched() {
  const GuardedApps apps = current_guarded_apps();
  for (const GuardedApp& app : apps.apps) {
    if (app.marker.empty()) tray_log("kill: " + app.image);
  }
  // /T takes each app's child processes with it.
  for (const std::string& line : slow_kill_named_command_lines(apps)) {
    run_hidden(line, SLOW_KILL_TASKKILL_TIMEOUT_MS);
  }
  const std::optional<std::string> sweep =
      slow_kill_marked_command_line(apps, read_kill_exclusions());
  if (!sweep) return;
  tray_log(apps.custom ? std::string("kill: marked guarded app instances")
                       : std::string("kill: node.exe claude-code instances"));
  run_hidden(*sweep, SLOW_KILL_POWERSHELL_TIMEOUT_MS);
}

const NativePath& pid_file_path() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid; C++ initialises such a static once even if threads race.
  static const NativePath path = child_path(exe_dir(), PID_FILE);
  return path;
}

void refresh_pid_file() {
  // PowerShell usually needs longer than the wait and writes the file in the
  // background while the guard goes on.
  const std::optional<std::string> query = pid_file_command_line(
      current_guarded_apps(), read_kill_exclusions(), path_to_utf8(pid_file_path()));
  if (query) run_hidden(*query, PID_QUERY_WAIT_MS);
}

}  // namespace qw
