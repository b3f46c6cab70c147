/*
 * Runs the two one-shot modes, each of which prints its result to the console and returns 0
 * whatever was found.
 */
#include "tray/apps/kill_modes_win.hpp"

#include <string>

#include "core/support/console_win.hpp"
#include "tray/apps/kill_modes.hpp"
#include "tray/apps/matched_apps_win.hpp"
#include "tray/base/tray_log_win.hpp"

namespace qw {

int run_kill_list() {
  const std::vector<ConfirmedTarget> targets = list_matched_trees();
  for (const ConfirmedTarget& target : targets) {
    console_print(kill_list_line(target.target, target.descendant));
  }
  console_print(kill_count_line(targets.size()));
  return 0;
}

int run_kill_now() {
  // Counts apps only: one app ended together with three descendants gives 1.
  const unsigned ended = fast_kill_matched();
  console_print(fast_killed_text(ended) + "\n");
  tray_log("[kill-now] " + fast_killed_text(ended));
  return 0;
}

}  // namespace qw
