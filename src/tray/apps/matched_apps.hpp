// The matched apps and the rules that find them: the guarded apps (by
// default claude.exe always, and node.exe when its command line names
// claude-code), a marked one only while its command line holds no exclusion
// entry.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tray/base/guarded_apps.hpp"

namespace qw {

inline constexpr const char* CLAUDE_IMAGE = "claude.exe";
inline constexpr const char* NODE_IMAGE = "node.exe";
inline constexpr const char* CLAUDE_CODE_MARK = "claude-code";
inline constexpr const char* KILL_EXCLUDE_ENV = "QUILLON_WATCH_KILL_EXCLUDE";

// One matched process.
struct MatchedTarget {
  std::string image;         // as the process snapshot names it
  std::uint32_t pid = 0;
  std::string command_line;  // named: as read; marked: lower-cased; empty when unreadable
};

// The value of QUILLON_WATCH_KILL_EXCLUDE (none: unset or not Unicode) split
// at every ",", each piece trimmed and lower-cased; empty pieces dropped, the
// order kept.
std::vector<std::string> parse_kill_exclusions(const std::optional<std::string>& value);

// lowered: the command line of a process of that image, lower-cased. True
// when it holds a marker of the image's entries (case ignored) and none of
// the exclusions.
bool marked_line_matches(const GuardedApps& apps, std::string_view image, std::string_view lowered,
                         const std::vector<std::string>& exclusions);
// lowered: a node.exe command line, already lower-cased; the default list.
bool node_line_matches(std::string_view lowered, const std::vector<std::string>& exclusions);

// "[guard] {image} pid {pid} runs elevated — the guard cannot close or
// freeze it": a matched app that denies the tray the rights to either.
std::string out_of_reach_line(std::string_view image, std::uint32_t pid);

// The target that a process is, or none. The command line is read only for
// a guarded image, and the exclusions only for a marked one whose line holds
// a marker, afresh each time. own_pid (the tray itself) is never one.
std::optional<MatchedTarget> match_process(
    const GuardedApps& apps, std::string_view image, std::uint32_t pid, std::uint32_t own_pid,
    const std::function<std::optional<std::string>()>& read_command_line,
    const std::function<std::vector<std::string>()>& read_exclusions);
// The same with the default list.
std::optional<MatchedTarget> match_process(
    std::string_view image, std::uint32_t pid, std::uint32_t own_pid,
    const std::function<std::optional<std::string>()>& read_command_line,
    const std::function<std::vector<std::string>()>& read_exclusions);

}  // namespace qw
