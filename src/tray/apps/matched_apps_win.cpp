/*
 * Finds the guarded apps and their descendants among the running processes, and lists, ends or
 * freezes them. enumerate_trees is the centre: it takes one snapshot, opens the matches as the
 * processes listed, then adds descendants from the sweep's links and from the job. The listing,
 * the fast kill and the freeze work on the targets it returns, each passing the access rights it
 * needs. The slow kill and the pid file query hand command lines to child processes instead.
 */
#include "tray/apps/matched_apps_win.hpp"

#include <algorithm>

#include "core/domain/process_snapshot_win.hpp"
#include "core/domain/state_files_win.hpp"
#include "core/support/child_process_win.hpp"
#include "core/support/process_open_win.hpp"
#include "core/support/text.hpp"
#include "tray/apps/app_trees_win.hpp"
#include "tray/apps/apps_constants.hpp"
#include "tray/apps/frozen_set_win.hpp"
#include "tray/apps/pid_file.hpp"
#include "tray/apps/process_identity_win.hpp"
#include "tray/apps/ps_queries.hpp"
#include "tray/base/guarded_apps_win.hpp"
#include "tray/base/tray_log_win.hpp"

namespace qw {
namespace {

// Reading the command line; the callers add what they act with.
constexpr DWORD READ_ACCESS = PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ;

}  // namespace

std::optional<std::string> read_command_line(std::uint32_t pid) {
  // Querying the process and reading its memory, nothing more (0x1010).
  ScopedHandle process(::OpenProcess(READ_ACCESS, FALSE, pid));
  // A process that cannot be opened gives none, just like one whose command line cannot be read.
  if (!process) return std::nullopt;
  return read_process_command_line(process.get());
}

std::vector<std::string> read_kill_exclusions() {
  return parse_kill_exclusions(read_env_var(KILL_EXCLUDE_ENV));
}

namespace {

// The list's matched apps, opened and matched on their handles.
void add_apps(const ProcessSnapshot& snapshot, DWORD access, std::vector<ConfirmedTarget>& targets) {
  const auto own = static_cast<std::uint32_t>(::GetCurrentProcessId());
  const GuardedApps apps = current_guarded_apps();
  for (const ProcessEntry& entry : snapshot.entries()) {
    // Decided on the name alone, so no handle is opened for a process that is not guarded.
    if (classify_image(apps, entry.image) == MatchedImage::Other) continue;
    // The creation time goes with the id, so a process that took over the id after the snapshot is
    // not mistaken for the one listed.
    ScopedHandle process = open_listed_process(entry.pid, entry.created, access | READ_ACCESS);
    if (!process) continue;
    const HANDLE handle = process.get();
    auto target = match_process(apps, wide_to_utf8(entry.image), entry.pid, own,
                                [handle] { return read_process_command_line(handle); },
                                read_kill_exclusions);
    if (target) {
      // The target takes over the handle it was matched on. While that handle is open the id
      // cannot pass to another process, so a later kill or freeze reaches the process that was
      // matched.
      targets.push_back({std::move(*target), {entry.pid, entry.created}, std::move(process), false, 0});
    }
  }
}

const ProcessEntry* listed(const ProcessSnapshot& snapshot, const ProcessKey& key) {
  for (const ProcessEntry& entry : snapshot.entries()) {
    if (entry.pid == key.pid && entry.created == key.created) return &entry;
  }
  return nullptr;
}

// A descendant opened as the process listed; its command line is read
// where it lets it. Left out when it ended or is not ours.
void add_descendant(const ProcessSnapshot& snapshot, const ProcessKey& key, std::uint32_t app_pid,
                    DWORD access, std::vector<ConfirmedTarget>& targets) {
  const ProcessEntry* entry = listed(snapshot, key);
  if (entry == nullptr) return;
  ScopedHandle process = open_listed_process(key.pid, key.created, access | READ_ACCESS);
  // Some processes grant the caller's rights but not the reading of their memory. Such a one is
  // still taken, with an empty command line if the read fails.
  if (!process) process = open_listed_process(key.pid, key.created, access);
  if (!process) return;
  MatchedTarget target{wide_to_utf8(entry->image), key.pid,
                       read_process_command_line(process.get()).value_or(std::string())};
  targets.push_back({std::move(target), key, std::move(process), true, app_pid});
}

// The apps' descendants: linked by the list, then what the job holds beyond
// them (started in an app's tree by a process that ended before this list
// could link it).
void add_descendants(const ProcessSnapshot& snapshot, TreeSweep& sweep, DWORD access,
                     std::vector<ConfirmedTarget>& targets) {
  // Has to run before descendants are appended, while targets holds apps only. Keys from earlier
  // calls stay in sweep.apps, so an app that has ended since is still passed to the linking.
  for (const ConfirmedTarget& app : targets) {
    if (std::find(sweep.apps.begin(), sweep.apps.end(), app.key) == sweep.apps.end()) {
      sweep.apps.push_back(app.key);
    }
  }
  for (const Descendant& found :
       sweep.links.update(tree_entries(snapshot.entries()), sweep.apps, system_time_now())) {
    add_descendant(snapshot, found.key, found.app.pid, access, targets);
  }
  for (const ProcessKey& key : listed_job_members(snapshot.entries())) {
    // By now targets holds the apps and the linked descendants, so a job member that is either of
    // these is not added twice.
    const bool known = std::any_of(targets.begin(), targets.end(),
                                   [&](const ConfirmedTarget& t) { return t.key == key; });
    // The app is not known for these; with app id 0 list_matched_trees places them after the
    // trees.
    if (!known) add_descendant(snapshot, key, 0, access, targets);
  }
}

bool ended_before(const std::vector<ProcessKey>& ended, const ProcessKey& key) {
  return std::find(ended.begin(), ended.end(), key) != ended.end();
}

}  // namespace

std::vector<ConfirmedTarget> enumerate_trees(TreeSweep& sweep, DWORD access) {
  std::vector<ConfirmedTarget> targets;
  ProcessSnapshot snapshot;
  // A failed snapshot gives an empty result, the same as when nothing matched, and leaves the
  // sweep as it was.
  if (!snapshot.refresh()) return targets;
  add_apps(snapshot, access, targets);
  add_descendants(snapshot, sweep, access, targets);
  return targets;
}

std::vector<MatchedTarget> out_of_reach_targets() {
  std::vector<MatchedTarget> targets;
  ProcessSnapshot snapshot;
  if (!snapshot.refresh()) return targets;
  const auto own = static_cast<std::uint32_t>(::GetCurrentProcessId());
  const GuardedApps apps = current_guarded_apps();
  for (const ProcessEntry& entry : snapshot.entries()) {
    if (classify_image(apps, entry.image) == MatchedImage::Other) continue;
    // Only a refusal counts: a process that opens, or fails to for another reason such as having
    // ended, is skipped. The error must be read directly after the failed open, before another
    // call can replace it.
    if (open_listed_process(entry.pid, entry.created, PROCESS_TERMINATE | PROCESS_SUSPEND_RESUME) ||
        ::GetLastError() != ERROR_ACCESS_DENIED) {
      continue;
    }
    // Reading may be refused as well. The command line then counts as unreadable, so a named app
    // is still reported and a marked one is not.
    const ScopedHandle reader = open_listed_process(entry.pid, entry.created, READ_ACCESS);
    const HANDLE handle = reader.get();
    auto target = match_process(
        apps, wide_to_utf8(entry.image), entry.pid, own,
        [handle] { return handle != nullptr ? read_process_command_line(handle) : std::nullopt; },
        read_kill_exclusions);
    if (target) targets.push_back(std::move(*target));
  }
  return targets;
}

std::vector<ConfirmedTarget> list_matched_trees() {
  TreeSweep sweep;
  // No rights are added to those for reading, as the listing acts on nothing.
  std::vector<ConfirmedTarget> found = enumerate_trees(sweep, 0);
  std::vector<ConfirmedTarget> ordered;
  for (ConfirmedTarget& app : found) {
    // An empty handle is the sign that a target was already moved to ordered. With apps 10 and 20,
    // descendant 11 of app 10 and a job member 30 without a known app, the order becomes 10, 11,
    // 20, 30.
    if (app.descendant || !app.handle) continue;
    const std::uint32_t pid = app.target.pid;
    ordered.push_back(std::move(app));
    for (ConfirmedTarget& descendant : found) {
      if (descendant.descendant && descendant.app_pid == pid && descendant.handle) {
        ordered.push_back(std::move(descendant));
      }
    }
  }
  // Those whose app is gone, last.
  for (ConfirmedTarget& rest : found) {
    if (rest.handle) ordered.push_back(std::move(rest));
  }
  return ordered;
}

unsigned fast_kill_matched() {
  unsigned ended = 0;
  // Must outlive the loop: the second sweep needs the apps that the first one recorded here.
  TreeSweep sweep;
  std::vector<ProcessKey> done;
  // A child started between the list and its parent's end is linked on a
  // second sweep through the ended parent.
  for (int sweeps = 0; sweeps < FAST_KILL_SWEEPS; ++sweeps) {
    bool any = false;
    for (const ConfirmedTarget& confirmed : enumerate_trees(sweep, PROCESS_TERMINATE)) {
      // A terminated process can still be listed on the next sweep; its key in done keeps it from
      // being counted twice.
      if (ended_before(done, confirmed.key)) continue;
      // A target that could not be ended stays out of done, so the next sweep, if there is one,
      // tries it again.
      if (!::TerminateProcess(confirmed.handle.get(), 1)) continue;
      done.push_back(confirmed.key);
      any = true;
      // Descendants are ended but not counted: two apps with three descendants give 2.
      if (!confirmed.descendant) ++ended;
    }
    // A sweep that ended nothing is the last.
    if (!any) break;
  }
  return ended;
}

std::size_t freeze_matched_until_verified() {
  TreeSweep sweep;
  for (const ConfirmedTarget& confirmed : enumerate_trees(sweep, PROCESS_SUSPEND_RESUME | SYNCHRONIZE)) {
    // freeze_process suspends on its own duplicate, so the handle in confirmed may close after the
    // loop.
    freeze_process(confirmed.key, Hold::UntilVerified, confirmed.handle.get(), confirmed.descendant);
  }
  // The number is the registry's: processes held until verified before this call count too, and
  // those that could not be frozen do not.
  return frozen_count(Hold::UntilVerified);
}

// Holds no handles and takes no snapshot of its own: it runs the command lines for the named apps
// first, then at most one sweep for the marked ones.
void slow_kill_matched() {
  const GuardedApps apps = current_guarded_apps();
  for (const GuardedApp& app : apps.apps) {
    // Marked apps are left out here; one common line is logged for them before their sweep.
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
  // Built once, on the first call, so the returned reference stays valid for later callers.
  static const NativePath path = child_path(exe_dir(), PID_FILE);
  return path;
}

void refresh_pid_file() {
  // PowerShell usually needs longer than the wait and writes the file in the
  // background while the guard goes on.
  const std::optional<std::string> query = pid_file_command_line(
      current_guarded_apps(), read_kill_exclusions(), path_to_utf8(pid_file_path()));
  // Without a query nothing is started, and the file stays as it is.
  if (query) run_hidden(*query, PID_QUERY_WAIT_MS);
}

}  // namespace qw
