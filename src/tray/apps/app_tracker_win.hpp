// The guard thread's view of the matched apps: the process list read once a
// pass, each new process of a guarded image of this session examined once
// on a handle that is then kept, their descendants linked and opened once,
// and every close and freeze done through those handles, never through an id
// opened again. Owned by the guard thread.
#pragma once

#include <atomic>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/domain/process_snapshot_win.hpp"
#include "core/support/handles_win.hpp"
#include "tray/apps/app_tracker.hpp"
#include "tray/apps/guard_app.hpp"
#include "tray/apps/process_tree.hpp"

namespace qw {

class TunnelFeed;

class GuardProcesses {
 public:
  // feed: where each list's sing-box.exe ids go, for the sing-box watcher.
  explicit GuardProcesses(TunnelFeed& feed) : feed_(feed) {}

  // This pass's matched apps, then their descendants, with their holds;
  // empty when the process list cannot be read.
  std::vector<GuardApp> matched_apps();
  // Some node.exe's command line cannot be read.
  bool any_unreadable() const { return tracker_.any_unreadable(); }
  // Ends the app; true when it was ended.
  bool close(const GuardApp& app);
  FreezeResult freeze(const GuardApp& app, Hold hold);
  // Unless kept_by (the tuning run's flag) is set by then.
  void thaw(const GuardApp& app, const std::atomic<bool>& kept_by);
  // Drops every examined process and every handle; the links are kept.
  void forget() {
    tracker_ = {};
    descendants_.clear();
  }
  // Starts the process query that rewrites claude-pids.txt (refresh_pid_file),
  // noting when: only a query started after a process did can tell that it
  // is not claude-code.
  void refresh_query();

 private:
  using Tracked = TrackedProcess<ScopedHandle>;
  struct HeldDescendant {
    ProcessKey key;
    ScopedHandle handle;
  };
  // The handle a matched app or a descendant of this pass is acted on with.
  HANDLE handle_of(const ProcessKey& key) const;
  // Links this list's descendants to the apps and appends them.
  void add_descendants(std::vector<GuardApp>& apps);
  // Sets the verdict, and puts an app in the job.
  void examine(Tracked& tracked);
  void identify(Tracked& tracked);
  // The image name this pass's list gives the process; empty when it is
  // not listed.
  std::u16string_view image_name(const ProcessKey& key) const;
  // Whether the process query, run after an unreadable marked app started,
  // lists it; none while no such query has written the file.
  std::optional<bool> listed_by_query(const Tracked& tracked) const;
  // This pass's app of a tracked process, if it is one: matched, or a
  // marked one not yet classified.
  std::optional<GuardApp> app_of(const Tracked& tracked);
  // "[guard] {image} pid {pid} runs elevated — ...", once per process, by
  // the image the list shows.
  void name_out_of_reach(const ProcessKey& key);
  // Notes the process as named; false when it was already.
  bool first_naming(const ProcessKey& key);

  TunnelFeed& feed_;
  ProcessSnapshot snapshot_;
  AppTracker<ScopedHandle> tracker_;
  DescendantLinks links_;
  std::vector<HeldDescendant> descendants_;
  std::vector<std::string> exclusions_;
  std::vector<std::uint32_t> query_ids_;
  std::uint64_t query_written_ = 0;  // the file's time, 100 ns units
  std::uint64_t query_started_ = 0;  // the latest query's start, the same units
  // Matched apps the tray cannot open to close or freeze, named in the log;
  // kept across forget(), so each is named once.
  std::vector<ProcessKey> named_out_of_reach_;
};

}  // namespace qw
