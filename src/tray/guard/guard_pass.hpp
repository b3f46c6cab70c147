// One pass of the guard loop, ten a second: every matched app of this
// session is made free, frozen or closed as app_fate says for what the guard
// observes now; the auto-enable, the keep-closed question, the re-check probe
// and the DNS watch are started from here. While the proxy counts as
// verified on and the tunnel does not look down, every app is free and a
// pass reads no process list at all. The pass runs behind seams, so a whole
// pass runs natively in tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tray/apps/frozen_set.hpp"
#include "tray/apps/guard_app.hpp"
#include "tray/base/tray_state.hpp"
#include "tray/guard/dns_watch.hpp"
#include "tray/guard/guard_decision.hpp"

namespace qw {

// The auto-enable's reason when matched apps were detected.
inline constexpr const char* APPS_DETECTED_REASON = "claude process detected";

// "[guard] watching for Claude processes + {domain1}/{domain2} DNS lookups"
std::string guard_start_message();

// At most one re-check per 5 s.
bool recheck_due(std::int64_t now, std::int64_t last);

// What the guard observes now, from the shared record and the settings.
GuardView observe(const TrayState& state, bool intent_off, std::int64_t now,
                  const std::function<bool(std::string_view)>& setting);


struct GuardSeams {
  std::function<bool()> marked_off;                       // proxy_marked_off
  std::function<bool(std::string_view)> setting;          // setting_enabled
  std::function<std::int64_t()> now;                      // unix_now
  // This pass's matched apps and their descendants: the process list read
  // once, new processes examined and linked, and their holds.
  std::function<std::vector<GuardApp>()> matched_apps;
  // Some node.exe could not be read: only the process query can tell.
  std::function<bool()> unreadable_apps;
  std::function<bool(const GuardApp&)> close;             // true when it ended
  std::function<FreezeResult(const GuardApp&, Hold)> freeze;
  std::function<void(const GuardApp&)> thaw;
  // Thaws every frozen app and its descendants.
  std::function<ThawedCount()> thaw_all;
  std::function<std::size_t()> held_until_verified;
  // Nothing to watch while verified: the examined processes' handles go.
  std::function<void()> forget_processes;
  // While verified: the list read to keep the apps' trees known (each new
  // app joins the job, and its children stay linked once their parents
  // end), nothing acted on.
  std::function<void()> refresh_trees;
  std::function<void()> refresh_pid_file;
  // Only called when a query of this tray may have written the file.
  std::function<void()> delete_pid_file;
  std::function<void()> ask_keep_closed;                  // keep_closed_question
  std::function<void()> start_auto_enable;                // auto_enable, apps' reason
  // Starts the re-check probe off the guard thread; false when no thread
  // could start. It clears recheck_in_flight when it ends.
  std::function<bool()> start_recheck;
  // scan_dns_cache, only while the intent is "off" and dns_watch is on.
  std::function<void(DnsSeenNames&)> scan_dns;
  std::function<void(std::string_view)> log;              // tray_log
};

// What the guard thread keeps for itself.
struct GuardThreadState {
  std::uint32_t passes = 0;
  DnsSeenNames dns_seen_names;
  // An ON request's verification window was open at the last pass.
  bool turning_on_seen = false;
  // A process query ran since claude-pids.txt was last deleted (which waits
  // for a verified-on: until then the file is what classifies the node.exe
  // processes that cannot be read).
  bool pid_file_written = false;
  // The pass of the last process query; 0: none yet.
  std::uint32_t last_query_pass = 0;
  // The pass of the last refresh_trees.
  std::uint32_t last_tree_pass = 0;
  // The pass that first saw the machine going to sleep; 0: not asleep.
  std::uint32_t asleep_since_pass = 0;
};

void run_guard_pass(TrayState& state, GuardThreadState& own, const GuardSeams& seams);

}  // namespace qw
