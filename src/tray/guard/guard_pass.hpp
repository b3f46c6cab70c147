// One pass of the guard loop, ten a second: while the proxy counts as off,
// matched apps are closed, or frozen and handed to the auto-enable, and the
// DNS watch looks at the resolver cache; while it counts as on, the pass
// re-arms the off period's latches. The decisions are plain functions; the
// pass itself runs behind seams, so a whole pass runs natively in tests.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tray/guard/dns_names.hpp"
#include "tray/guard/freeze_phase.hpp"
#include "tray/guard/keep_closed_choice.hpp"
#include "tray/shell/display_state.hpp"
#include "tray/shell/tray_state.hpp"

namespace qw {

// The auto-enable's reason when matched apps were detected.
inline constexpr const char* APPS_DETECTED_REASON = "claude process detected";

// "[guard] watching for Claude processes + {domain1}/{domain2} DNS lookups"
std::string guard_start_message();

// Intent on and the display not Off: the proxy counts as on.
bool is_reset_pass(bool marked_off, DisplayState display);

enum class AutoAction {
  None,
  Start,  // hand the apps to a new auto-enable
  Join,   // freeze them into the auto-enable that runs or failed in this off period
};

struct PassPlan {
  bool close_now = false;
  AutoAction auto_action = AutoAction::None;
  bool detect() const { return close_now || auto_action != AutoAction::None; }
};

// close_now: close_while_off and the choice "keep closed". Otherwise, with
// auto_enable on: apps found while an auto-enable verifies (or after it
// failed in this off period) join it, so none of them runs unfrozen; with
// no auto-enable yet in this off period a new one starts.
PassPlan plan_pass(bool close_while_off, bool auto_enable_on, KeepClosedChoice choice,
                   bool auto_enable_latch, FreezePhase phase);

enum class RecheckVerdict {
  NoConnectivity,  // no leak possible
  FalseOff,        // the pinned exit IP (or nothing pinned): the tunnel is up
  Leak,            // traffic leaves from another address
};
RecheckVerdict judge_recheck(std::string_view expected, const std::optional<std::string>& ip);

// At most one re-check per 5 s.
bool recheck_due(std::int64_t now, std::int64_t last);

struct GuardSeams {
  std::function<bool()> marked_off;                       // proxy_marked_off
  std::function<bool(std::string_view)> setting;          // setting_enabled
  std::function<std::int64_t()> now;                      // unix_now
  std::function<std::vector<std::uint32_t>()> detect;     // detect_matched_pids
  // The ids that the auto-enable does not hold frozen already.
  std::function<std::vector<std::uint32_t>(std::vector<std::uint32_t>)> not_frozen;
  std::function<FreezePhase()> freeze_phase;
  std::function<std::optional<std::string>()> probe;      // probe_exit_ip, no cache
  std::function<void()> refresh_pid_file;
  std::function<void()> delete_pid_file;
  // Reset pass: lets go of what a finished auto-enable still holds.
  std::function<void()> end_freeze_session;
  std::function<unsigned()> fast_kill;                    // fast_kill_matched
  std::function<void()> ask_keep_closed;                  // keep_closed_question
  std::function<void(std::vector<std::uint32_t>)> start_auto_enable;
  std::function<void(std::vector<std::uint32_t>)> join_auto_enable;
  std::function<void(DnsSeenNames&)> scan_dns;            // scan_dns_cache
  std::function<void(std::string_view)> log;              // tray_log
};

// What the guard thread keeps for itself.
struct GuardThreadState {
  std::uint32_t passes = 0;
  DnsSeenNames dns_seen_names;
};

void run_guard_pass(TrayState& state, GuardThreadState& own, const GuardSeams& seams);

}  // namespace qw
