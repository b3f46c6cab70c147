// Finding and closing the matched apps on the running system, and the
// "--kill-list" and "--kill-now" modes. Every process is confirmed on the
// handle that then acts on it, never opened again by its id.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/support/file_io.hpp"
#include "core/support/handles_win.hpp"
#include "tray/apps/frozen_set.hpp"
#include "tray/apps/matched_apps.hpp"
#include "tray/apps/process_tree.hpp"

namespace qw {

// Another process's command line, read out of its memory; none on any
// failure (it could not be opened, it ended, a bound did not hold).
std::optional<std::string> read_command_line(std::uint32_t pid);
// QUILLON_WATCH_KILL_EXCLUDE, read afresh.
std::vector<std::string> read_kill_exclusions();

// A matched process of a fresh enumeration, or a descendant of one, and the
// handle it was confirmed on.
struct ConfirmedTarget {
  MatchedTarget target;  // a descendant's command line as read
  ProcessKey key;
  ScopedHandle handle;
  bool descendant = false;
  std::uint32_t app_pid = 0;  // a descendant's matched app, as far as known
};
// What a run of sweeps knows: the links, and every app found so far, whose
// children started since are still theirs once the app ended.
struct TreeSweep {
  DescendantLinks links;
  std::vector<ProcessKey> apps;
};
// Every matched process of this session in list order, then their
// descendants, each opened with access (and what confirming needs) and
// matched on that handle; empty when the process list cannot be read.
std::vector<ConfirmedTarget> enumerate_trees(TreeSweep& sweep, DWORD access);
// For listing: each app followed by its descendants.
std::vector<ConfirmedTarget> list_matched_trees();
// The matched processes of this session that deny the tray the rights to
// close or freeze them (elevated ones), in list order. A node.exe whose
// command line cannot be read either is not among them: nothing tells
// whether it is claude-code.
std::vector<MatchedTarget> out_of_reach_targets();
// Ends the matched processes and their descendants at once; the number of
// apps ended. Logs nothing.
unsigned fast_kill_matched();
// Freezes every matched process of a fresh enumeration, and its
// descendants, until the next verified-on; how many are held.
std::size_t freeze_matched_until_verified();
// taskkill and the PowerShell sweep; blocks up to 28 s, so callers run it
// on a worker of its own.
void slow_kill_matched();
// Starts the PowerShell query that rewrites claude-pids.txt and waits for it
// 200 ms at most; it finishes in the background.
void refresh_pid_file();
// exe_dir + claude-pids.txt.
const NativePath& pid_file_path();

}  // namespace qw
