#include "tray/guard/app_tracker_win.hpp"

#include <windows.h>

#include <algorithm>

#include "core/process_open_win.hpp"
#include "core/state_files.hpp"
#include "core/suite_names.hpp"
#include "tray/base/tunnel_feed_win.hpp"
#include "core/text.hpp"
#include "tray/guard/frozen_set_win.hpp"
#include "tray/base/guarded_apps_win.hpp"
#include "tray/guard/lower_case.hpp"
#include "tray/guard/matched_apps_win.hpp"
#include "tray/guard/pid_file.hpp"
#include "tray/guard/process_identity_win.hpp"

namespace qw {
namespace {

// Reading the command line, closing, freezing, and seeing it end.
constexpr DWORD GUARD_ACCESS = PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ |
                               PROCESS_TERMINATE | PROCESS_SUSPEND_RESUME | SYNCHRONIZE;
// The same without reading its memory, for a process that denies it.
constexpr DWORD ACTING_ACCESS = GUARD_ACCESS & ~static_cast<DWORD>(PROCESS_VM_READ);

std::uint64_t file_written(const NativePath& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
         data.ftLastWriteTime.dwLowDateTime;
}

}  // namespace

void GuardProcesses::examine(Tracked& tracked) const {
  if (!tracked.handle) {
    tracked.handle = open_listed_process(tracked.key.pid, tracked.key.created, GUARD_ACCESS);
    if (!tracked.handle) {
      const bool denied = ::GetLastError() == ERROR_ACCESS_DENIED;
      // Not ours to read (an elevated one): an app matched by its name
      // still counts, a marked one is left to the process query. Otherwise it is gone, or Wine
      // listed it with a creation time not yet set, which no handle matches:
      // looked at again on the next pass.
      tracked.handle = open_listed_process(tracked.key.pid, tracked.key.created, ACTING_ACCESS);
      if (tracked.image == MatchedImage::Named) {
        tracked.verdict = AppVerdict::Matched;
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
  // A process still starting has no command line to read yet; one longer
  // than the reading takes is left to the process query once that length
  // holds for a few passes.
  const CommandLineRead read = read_command_line_of(tracked.handle.get());
  tracked.too_long_reads = read.too_long ? tracked.too_long_reads + 1 : 0;
  if (tracked.too_long_reads >= TOO_LONG_READS) {
    tracked.verdict = AppVerdict::Unreadable;
    return;
  }
  const std::optional<std::string>& line = read.line;
  if (!line || line->empty()) {
    tracked.verdict = AppVerdict::Pending;
    return;
  }
  tracked.verdict = marked_line_matches(tracker_.guarded_apps(), wide_to_utf8(image_name(tracked.key.pid)),
                                        to_lower_full(*line), exclusions_)
                        ? AppVerdict::Matched
                        : AppVerdict::NotMatched;
  if (tracked.verdict == AppVerdict::NotMatched) tracked.handle.reset();
}

std::u16string_view GuardProcesses::image_name(std::uint32_t pid) const {
  for (const ProcessEntry& entry : snapshot_.entries()) {
    if (entry.pid == pid) return entry.image;
  }
  return {};
}

bool GuardProcesses::listed_by_query(const Tracked& tracked) const {
  return tracked.image == MatchedImage::Marked && tracked.verdict == AppVerdict::Unreadable &&
         query_written_ >= tracked.key.created &&
         std::find(query_ids_.begin(), query_ids_.end(), tracked.key.pid) != query_ids_.end();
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
    const std::optional<std::string> text = read_text_file(pid_file_path());
    query_ids_ = text ? parse_pid_file(*text) : std::vector<std::uint32_t>{};
    query_written_ = file_written(pid_file_path());
  }
  std::vector<GuardApp> apps;
  for (const Tracked& tracked : tracker_.tracked()) {
    if (tracked.verdict == AppVerdict::Matched || listed_by_query(tracked)) {
      apps.push_back({tracked.key, frozen_hold(tracked.key)});
    }
  }
  return apps;
}

const GuardProcesses::Tracked* GuardProcesses::find(const ProcessKey& key) const {
  for (const Tracked& tracked : tracker_.tracked()) {
    if (tracked.key == key) return &tracked;
  }
  return nullptr;
}

bool GuardProcesses::close(const GuardApp& app) {
  const Tracked* tracked = find(app.key);
  return tracked != nullptr && tracked->handle && ::TerminateProcess(tracked->handle.get(), 1);
}

void GuardProcesses::freeze(const GuardApp& app, Hold hold) {
  const Tracked* tracked = find(app.key);
  if (tracked != nullptr && tracked->handle) freeze_process(app.key, hold, tracked->handle.get());
}

void GuardProcesses::thaw(const GuardApp& app, const std::atomic<bool>& kept_by) {
  thaw_process(app.key, &kept_by);
}

}  // namespace qw
