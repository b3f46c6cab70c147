// The two machine-wide network defaults (BBR2 congestion control and the
// browsers' WebRTC policy): the commands that read them back, the verdicts
// on their output, the order of the check and the tuning-prompt cooldown.
// Shared by the tray's defaults check and the doctor.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qw {

inline constexpr const char* ENFORCE_CC_FILE = "enforce-cc.txt";
inline constexpr const char* ENFORCE_WEBRTC_FILE = "enforce-webrtc.txt";

inline constexpr unsigned TUNING_LAUNCH_TIMEOUT_MS = 3000;
inline constexpr std::int64_t TUNING_PROMPT_COOLDOWN_SECS = 1800;

struct BrowserPolicy {
  const char* browser;  // as the doctor names it
  const char* key;      // after the hive prefix
};

// Queried in this order, each under both prefixes in this order.
inline constexpr BrowserPolicy BROWSER_POLICIES[] = {
    {"Chrome", "Policies\\Google\\Chrome"},
    {"Edge", "Policies\\Microsoft\\Edge"},
    {"Brave", "Policies\\BraveSoftware\\Brave"},
};
inline constexpr const char* POLICY_HIVE_PREFIXES[] = {"HKLM\\SOFTWARE\\", "HKCU\\Software\\"};

inline constexpr const char* DEFAULTS_VERIFIED_LOG = "[defaults] verified: BBR2, WebRTC blocked";
inline constexpr const char* DEFAULTS_COOLDOWN_LOG =
    "[defaults] drift detected but tuning prompt on cooldown (30 min) \u2014 run --doctor to see "
    "status";
inline constexpr const char* DEFAULTS_NO_SCRIPT_LOG =
    "[defaults] drift detected but apply-tuning.cmd not found \u2014 fix manually, see --doctor";
inline constexpr const char* DEFAULTS_LAUNCH_LOG =
    "[defaults] BBR2/WebRTC drifted \u2014 launching tuning (approve the UAC)";

// {file} goes between the quotes as it is: a Windows path holds no double
// quote, and inside quotes cmd.exe takes blanks, &, ^ and parentheses
// literally.
// "cmd.exe /c netsh int tcp show supplemental > \"{file}\" 2>&1"
std::string congestion_query_line(std::string_view file);
// "cmd.exe /c reg query \"{prefix}{key}\" /v WebRtcIPHandling > \"{file}\" 2>&1"
std::string webrtc_query_line(std::string_view prefix, std::string_view key, std::string_view file);
// The elevated launch that does not wait for the script; single quotes in
// the path are doubled for PowerShell.
std::string tuning_launch_line(std::string_view script);

// On a query's output, letter case ignored.
bool output_names_bbr(std::string_view output);
bool output_blocks_webrtc(std::string_view output);

// One query: runs the command line, whose output lands in the file it
// names, and returns that file's text (empty when unreadable).
using CapturedQuery = std::function<std::string(const std::string& line)>;

// Both settings hold: BBR first (without it no browser is asked), then each
// browser under both hives (both always asked), stopping at the first
// browser without the policy. cc_file and webrtc_file are the file texts
// for the command lines; each query is given its own file's line.
bool network_defaults_hold(std::string_view cc_file, std::string_view webrtc_file,
                           const CapturedQuery& cc_query, const CapturedQuery& webrtc_query);

// One browser: blocked when either hive's output names the policy; both
// hives are always asked.
bool browser_blocks_webrtc(const BrowserPolicy& browser, std::string_view file,
                           const CapturedQuery& query);

// A drift prompts again only when the last prompt is 30 minutes or more ago.
bool tuning_prompt_due(std::int64_t now, std::int64_t last_prompt);

}  // namespace qw
