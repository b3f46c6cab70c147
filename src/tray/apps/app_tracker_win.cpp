#include "tray/apps/app_tracker_win.hpp"

#include <windows.h>

#include <algorithm>

#include "core/domain/state_files.hpp"
#include "core/domain/suite_names.hpp"
#include "core/support/case_fold.hpp"
#include "core/support/process_open_win.hpp"
#include "core/support/text.hpp"
#include "tray/apps/app_job_win.hpp"
#include "tray/apps/app_trees_win.hpp"
#include "tray/apps/frozen_set_win.hpp"
#include "tray/apps/matched_apps_win.hpp"
#include "tray/apps/pid_file.hpp"
#include "tray/apps/process_identity_win.hpp"
#include "tray/base/guarded_apps_win.hpp"
#include "tray/base/tray_log_win.hpp"
#include "tray/base/tunnel_feed_win.hpp"

namespace qw {
namespace {

// Reading the command line, closing, freezing, seeing it end, and putting
// it in the job.
constexpr DWORD GUARD_ACCESS = PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ |
                               PROCESS_TERMINATE | PROCESS_SUSPEND_RESUME | SYNCHRONIZE |
                               PROCESS_SET_QUOTA;
// The same without reading its memory or the job, for a process that denies
// it, and for a descendant (it is in the job by its parent, or never will).
constexpr DWORD ACTING_ACCESS =
    GUARD_ACCESS & ~static_cast<DWORD>(PROCESS_VM_READ | PROCESS_SET_QUOTA);
constexpr std::size_t NAMED_OUT_OF_REACH_KEPT = 64;

std::uint64_t file_written(const NativePath& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
         data.ftLastWriteTime.dwLowDateTime;
}

}  // namespace

void GuardProcesses::examine(Tracked& tracked) {
  identify(tracked);
  // What it starts from now on is caught before the next list. One not yet
  // classified stays out: the job is for good.
  if (tracked.verdict == AppVerdict::Matched && tracked.handle) join_app_job(tracked.handle.get());
}

void GuardProcesses::identify(Tracked& tracked) {
  if (!tracked.handle) {
    tracked.handle = open_listed_process(tracked.key.pid, tracked.key.created, GUARD_ACCESS);
    if (!tracked.handle) {
      const bool denied = ::GetLastError() == ERROR_ACCESS_DENIED;
      // Not ours to read (an elevated one): an app matched by its name
      // still counts, a marked one is left to the process query. Otherwise
      // it is gone, or Wine listed it with a creation time not yet set,
      // which no handle matches: looked at again on the next pass.
      tracked.handle = open_listed_process(tracked.key.pid, tracked.key.created, ACTING_ACCESS);
      tracked.out_of_reach = denied && !tracked.handle && ::GetLastError() == ERROR_ACCESS_DENIED;
      if (tracked.image == MatchedImage::Named) {
        tracked.verdict = AppVerdict::Matched;
        if (tracked.out_of_reach) name_out_of_reach(tracked.key);
      } else {
        tracked.verdict = denied ? AppVerdict::Unreadable : AppVerdict::Pending;
      }
      return;
    }
  }
  if (tracked.image == MatchedImage::Named) {
    tracked.verdict = AppVerdict::Matched;
    return;
  }
  // A process still starting has no command line to read yet.
  const std::optional<std::string> line = read_process_command_line(tracked.handle.get());
  if (!line || line->empty()) {
    tracked.verdict = AppVerdict::Pending;
    return;
  }
  tracked.verdict = marked_line_matches(tracker_.guarded_apps(), wide_to_utf8(image_name(tracked.key)),
                                        to_lower_full(*line), exclusions_)
                        ? AppVerdict::Matched
                        : AppVerdict::NotMatched;
  if (tracked.verdict == AppVerdict::NotMatched) tracked.handle.reset();
}

std::optional<bool> GuardProcesses::listed_by_query(const Tracked& tracked) const {
  const bool listed = std::find(query_ids_.begin(), query_ids_.end(), tracked.key.pid) != query_ids_.end();
  if (listed && query_written_ >= tracked.key.created) return true;
  if (query_started_ >= tracked.key.created && query_written_ >= query_started_) return false;
  return std::nullopt;
}

bool GuardProcesses::first_naming(const ProcessKey& key) {
  if (std::find(named_out_of_reach_.begin(), named_out_of_reach_.end(), key) !=
      named_out_of_reach_.end()) {
    return false;
  }
  // Bounded: the oldest names go first, long after their processes ended.
  if (named_out_of_reach_.size() == NAMED_OUT_OF_REACH_KEPT) named_out_of_reach_.erase(named_out_of_reach_.begin());
  named_out_of_reach_.push_back(key);
  return true;
}

std::u16string_view GuardProcesses::image_name(const ProcessKey& key) const {
  for (const ProcessEntry& entry : snapshot_.entries()) {
    if (entry.pid == key.pid && entry.created == key.created) return entry.image;
  }
  return {};
}

void GuardProcesses::name_out_of_reach(const ProcessKey& key) {
  const std::u16string_view image = image_name(key);
  if (image.empty() || !first_naming(key)) return;
  tray_log(out_of_reach_line(wide_to_utf8(image), key.pid));
}

std::optional<GuardApp> GuardProcesses::app_of(const Tracked& tracked) {
  bool classified = true;
  switch (tracked.verdict) {
    case AppVerdict::Matched:
      break;
    case AppVerdict::NotMatched:
      return std::nullopt;
    case AppVerdict::Pending:
      // Still starting, not frozen: under Wine its parameters are put in
      // place by its own start-up, before any of its code runs, and a freeze
      // would stop that for good. One that stays unread turns Unreadable.
      return std::nullopt;
    case AppVerdict::Unreadable: {
      const std::optional<bool> listed = listed_by_query(tracked);
      if (listed && !*listed) return std::nullopt;
      classified = listed.has_value();
      break;
    }
  }
  if (classified && tracked.out_of_reach) name_out_of_reach(tracked.key);
  return GuardApp{tracked.key, frozen_hold(tracked.key), classified, false, std::nullopt};
}

void GuardProcesses::refresh_query() {
  query_started_ = system_time_now();
  refresh_pid_file();
}

std::vector<GuardApp> GuardProcesses::matched_apps() {
  forget_ended_frozen();
  tracker_.set_guarded_apps(current_guarded_apps());
  std::vector<std::string> exclusions = read_kill_exclusions();
  if (exclusions != exclusions_) {
    exclusions_ = std::move(exclusions);
    tracker_.forget_marked_verdicts();
  }
  if (!snapshot_.refresh()) return {};
  std::vector<std::uint32_t> tunnel;
  for (const ProcessEntry& entry : snapshot_.entries()) {
    if (image_is(entry.image, TUNNEL_IMAGE)) tunnel.push_back(entry.pid);
  }
  feed_.publish(std::move(tunnel));
  tracker_.sync(snapshot_.entries(), static_cast<std::uint32_t>(::GetCurrentProcessId()),
                [this](Tracked& tracked) { examine(tracked); });
  if (tracker_.any_unreadable()) {
    const std::optional<std::string> text = read_text_file(pid_file_path(), ID_LIST_FILE_CAP);
    query_ids_ = text ? parse_pid_file(*text) : std::vector<std::uint32_t>{};
    query_written_ = file_written(pid_file_path());
  }
  std::vector<GuardApp> apps;
  for (const Tracked& tracked : tracker_.tracked()) {
    if (std::optional<GuardApp> app = app_of(tracked)) {
      apps.push_back(*app);
    } else if (tracked.verdict == AppVerdict::Unreadable && frozen_hold(tracked.key) != Hold::None) {
      // Frozen while it could not be told, and the query says it is no
      // matched app.
      thaw_process(tracked.key);
    }
  }
  add_descendants(apps);
  return apps;
}

void GuardProcesses::add_descendants(std::vector<GuardApp>& apps) {
  std::vector<ProcessKey> keys;
  for (const GuardApp& app : apps) keys.push_back(app.key);
  const std::vector<Descendant> found =
      links_.update(tree_entries(snapshot_.entries()), keys, system_time_now());
  // The handle an earlier pass opened, or a new one; null when it ended or
  // is not ours to act on (then named, as an app would be).
  const auto take_handle = [this](const ProcessKey& key) {
    const auto kept = std::find_if(descendants_.begin(), descendants_.end(),
                                   [&](const HeldDescendant& d) { return d.key == key; });
    if (kept != descendants_.end() && kept->handle) return std::move(kept->handle);
    ScopedHandle opened = open_listed_process(key.pid, key.created, ACTING_ACCESS);
    if (!opened && ::GetLastError() == ERROR_ACCESS_DENIED) name_out_of_reach(key);
    return opened;
  };
  std::vector<ProcessKey> not_apps;
  for (const Tracked& tracked : tracker_.tracked()) {
    const bool app = std::find(keys.begin(), keys.end(), tracked.key) != keys.end();
    if (!app && tracked.verdict != AppVerdict::Pending) not_apps.push_back(tracked.key);
  }
  std::vector<HeldDescendant> held;
  for (const Descendant& descendant : found) {
    if (std::find(not_apps.begin(), not_apps.end(), descendant.app) != not_apps.end()) {
      // Held with a node.exe that turned out no app: it goes free with it.
      if (frozen_hold(descendant.key) != Hold::None) thaw_process(descendant.key);
      continue;
    }
    ScopedHandle handle = take_handle(descendant.key);
    if (!handle) continue;
    GuardApp app{.key = descendant.key,
                 .hold = frozen_hold(descendant.key),
                 .classified = true,
                 .descendant = true,
                 .app_hold = std::nullopt};
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (!(keys[i] == descendant.app)) continue;
      // In the tree of a node.exe not yet told: frozen with it, never closed.
      app.classified = apps[i].classified;
      app.app_hold = apps[i].hold;
    }
    apps.push_back(app);
    held.push_back({descendant.key, std::move(handle)});
  }
  links_.forget_trees(not_apps);
  for (const ProcessKey& key : listed_job_members(snapshot_.entries())) {
    const bool known = std::any_of(apps.begin(), apps.end(),
                                   [&](const GuardApp& a) { return a.key == key; });
    if (known) continue;
    // Started in an app's tree by a process that ended before any list
    // linked it: its fate is a free app's.
    ScopedHandle handle = take_handle(key);
    if (!handle) continue;
    apps.push_back({.key = key,
                    .hold = frozen_hold(key),
                    .classified = true,
                    .descendant = true,
                    .app_hold = std::nullopt});
    held.push_back({key, std::move(handle)});
  }
  descendants_ = std::move(held);
}

HANDLE GuardProcesses::handle_of(const ProcessKey& key) const {
  // A node.exe that is not an app keeps no handle, but may be a descendant.
  for (const Tracked& tracked : tracker_.tracked()) {
    if (tracked.key == key && tracked.handle) return tracked.handle.get();
  }
  for (const HeldDescendant& descendant : descendants_) {
    if (descendant.key == key) return descendant.handle.get();
  }
  return nullptr;
}

bool GuardProcesses::close(const GuardApp& app) {
  const HANDLE handle = handle_of(app.key);
  return handle != nullptr && ::TerminateProcess(handle, 1);
}

FreezeResult GuardProcesses::freeze(const GuardApp& app, Hold hold) {
  const HANDLE handle = handle_of(app.key);
  if (handle == nullptr) return FreezeResult::Failed;
  return freeze_process(app.key, hold, handle, app.descendant);
}

void GuardProcesses::thaw(const GuardApp& app, const std::atomic<bool>& kept_by) {
  thaw_process(app.key, &kept_by);
}

}  // namespace qw
