// Finding and closing the matched apps on the running system, and the
// "--kill-list" and "--kill-now" modes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/file_io.hpp"
#include "tray/guard/matched_apps.hpp"

namespace qw {

// Another process's command line, read out of its memory; none on any
// failure (it could not be opened, it ended, a bound did not hold).
std::optional<std::string> read_command_line(std::uint32_t pid);
// QUILLON_WATCH_KILL_EXCLUDE, read afresh.
std::vector<std::string> read_kill_exclusions();
// Every matched process, in process-snapshot order; empty when no snapshot.
std::vector<MatchedTarget> list_matched_targets();
// Ends the matched processes at once; the number ended. Logs nothing.
unsigned fast_kill_matched();
// The same, sparing the given ids: apps that an auto-enable or a tuning run
// holds frozen until the tunnel is verified.
unsigned fast_kill_matched_except(const std::vector<std::uint32_t>& spared);
// taskkill and the PowerShell sweep; blocks up to 28 s, so callers run it
// on a worker of its own.
void slow_kill_matched();
// Starts the PowerShell query that rewrites claude-pids.txt and waits for it
// 200 ms at most; it finishes in the background.
void refresh_pid_file();
// The claude.exe ids and those of claude-pids.txt, ascending and distinct.
// Cheap: one process snapshot and one small file, no command lines.
std::vector<std::uint32_t> detect_matched_pids();
// exe_dir + claude-pids.txt.
const NativePath& pid_file_path();

// The one-shot modes; their exit codes.
int run_kill_list();
int run_kill_now();

}  // namespace qw
