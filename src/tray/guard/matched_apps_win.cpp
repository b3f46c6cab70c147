#include "tray/guard/matched_apps_win.hpp"

#include <windows.h>

#include <algorithm>

#include "core/child_process.hpp"
#include "core/file_io.hpp"
#include "core/process_list.hpp"
#include "core/state_files.hpp"
#include "core/text.hpp"
#include "core/win/handles.hpp"
#include "tray/guard/guard_constants.hpp"
#include "tray/guard/pid_file.hpp"
#include "tray/guard/process_identity_win.hpp"
#include "tray/guard/ps_queries.hpp"
#include "tray/shell/tray_log_win.hpp"

namespace qw {
namespace {

// Calls visit(image, pid) for every process of a fresh snapshot; nothing
// when the snapshot cannot be taken.
template <typename Visit>
void for_each_process(Visit visit) {
  walk_processes([&](const std::string& image, std::uint32_t pid) {
    visit(image, pid);
    return true;
  });
}

}  // namespace

std::optional<std::string> read_command_line(std::uint32_t pid) {
  // Querying the process and reading its memory, nothing more (0x1010).
  win::ScopedHandle process(
      ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, pid));
  if (!process) return std::nullopt;
  return read_process_command_line(process.get());
}

std::vector<std::string> read_kill_exclusions() {
  return parse_kill_exclusions(read_env_var(KILL_EXCLUDE_ENV));
}

std::vector<MatchedTarget> list_matched_targets() {
  std::vector<MatchedTarget> targets;
  const std::uint32_t own = ::GetCurrentProcessId();
  for_each_process([&](const std::string& image, std::uint32_t pid) {
    auto target = match_process(image, pid, own, [pid] { return read_command_line(pid); },
                                read_kill_exclusions);
    if (target) targets.push_back(std::move(*target));
  });
  return targets;
}

unsigned fast_kill_matched() { return fast_kill_matched_except({}); }

unsigned fast_kill_matched_except(const std::vector<std::uint32_t>& spared) {
  unsigned ended = 0;
  for (const MatchedTarget& target : list_matched_targets()) {
    if (std::find(spared.begin(), spared.end(), target.pid) != spared.end()) continue;
    // Ending a process takes PROCESS_TERMINATE alone.
    win::ScopedHandle process(::OpenProcess(PROCESS_TERMINATE, FALSE, target.pid));
    if (process && ::TerminateProcess(process.get(), 1)) ++ended;
  }
  return ended;
}

void slow_kill_matched() {
  tray_log("kill: claude.exe");
  // /T takes each app's child processes with it.
  run_hidden(SLOW_KILL_CLAUDE_LINE, SLOW_KILL_TASKKILL_TIMEOUT_MS);
  tray_log("kill: node.exe claude-code instances");
  run_hidden(slow_kill_node_command_line(read_kill_exclusions()), SLOW_KILL_POWERSHELL_TIMEOUT_MS);
}

const NativePath& pid_file_path() {
  static const NativePath path = child_path(exe_dir(), PID_FILE);
  return path;
}

void refresh_pid_file() {
  // PowerShell usually needs longer than the wait and writes the file in the
  // background while the guard goes on.
  run_hidden(pid_file_command_line(read_kill_exclusions(), path_to_utf8(pid_file_path())),
             PID_QUERY_WAIT_MS);
}

std::vector<std::uint32_t> detect_matched_pids() {
  std::vector<std::uint32_t> from_file;
  if (const auto text = read_text_file(pid_file_path())) from_file = parse_pid_file(*text);
  return merge_detected(find_pids_by_image(CLAUDE_IMAGE), from_file);
}

}  // namespace qw
