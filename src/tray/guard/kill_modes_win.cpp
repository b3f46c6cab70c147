/*
 * Runs each one-shot mode from start to end: the matched processes are listed or ended first, then
 * the outcome is printed, and the exit code is 0 even when nothing matched.
 */
#include "tray/guard/kill_modes_win.hpp"

#include <string>

#include "core/console.hpp"
#include "tray/base/tray_log_win.hpp"
#include "tray/guard/kill_modes.hpp"
#include "tray/guard/matched_apps_win.hpp"

namespace qw {

int run_kill_list() {
  const std::vector<MatchedTarget> targets = list_matched_targets();
  for (const MatchedTarget& target : targets) console_print(kill_list_line(target));
  console_print(kill_count_line(targets.size()));
  return 0;
}

int run_kill_now() {
  const unsigned ended = fast_kill_matched();
  console_print(fast_killed_text(ended) + "\n");
  // Logged here because fast_kill_matched leaves that to its caller.
  tray_log("[kill-now] " + fast_killed_text(ended));
  return 0;
}

}  // namespace qw
