// The guard thread's view of the matched apps: the process list read once a
// pass, each new process of a guarded image examined once on a
// handle that is then kept, and every close and freeze done through that
// handle, never through an id opened again. Owned by the guard thread.
#pragma once

#include <atomic>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/handles_win.hpp"
#include "core/process_snapshot_win.hpp"
#include "tray/guard/app_tracker.hpp"
#include "tray/guard/guard_pass.hpp"

namespace qw {

class TunnelFeed;

class GuardProcesses {
 public:
  // feed: where each list's sing-box.exe ids go, for the sing-box watcher.
  explicit GuardProcesses(TunnelFeed& feed) : feed_(feed) {}

  // This pass's matched apps with their holds; empty when the process list
  // cannot be read.
  std::vector<GuardApp> matched_apps();
  // Some node.exe's command line cannot be read.
  bool any_unreadable() const { return tracker_.any_unreadable(); }
  // Ends the app; true when it was ended.
  bool close(const GuardApp& app);
  void freeze(const GuardApp& app, Hold hold);
  // Unless kept_by (the tuning run's flag) is set by then.
  void thaw(const GuardApp& app, const std::atomic<bool>& kept_by);
  // Drops every examined process and its handle.
  void forget() { tracker_ = {}; }

 private:
  using Tracked = TrackedProcess<ScopedHandle>;
  const Tracked* find(const ProcessKey& key) const;
  void examine(Tracked& tracked) const;
  // The image name this pass's list gives the id.
  std::u16string_view image_name(std::uint32_t pid) const;
  // An unreadable node.exe that the process query, run after it started,
  // lists as claude-code.
  bool listed_by_query(const Tracked& tracked) const;

  TunnelFeed& feed_;
  ProcessSnapshot snapshot_;
  AppTracker<ScopedHandle> tracker_;
  std::vector<std::string> exclusions_;
  std::vector<std::uint32_t> query_ids_;
  std::uint64_t query_written_ = 0;  // the file's time, 100 ns units
};

}  // namespace qw
