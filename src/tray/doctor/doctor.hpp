// The doctor report: fourteen lines built from a record of check results
// (and one more while matched apps run out of the guard's reach), the issue
// count and the RESULT line.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/write_access.hpp"
#include "tray/base/guarded_apps.hpp"
#include "tray/defaults/network_defaults.hpp"

namespace qw {

inline constexpr const char* DOCTOR_TMP_FILE = "doctor-tmp.txt";
inline constexpr const char* TUNNEL_CONFIG_FILE = "config.json";
inline constexpr unsigned DOCTOR_COMMAND_TIMEOUT_MS = 8000;

// The domains a working tunnel configuration routes directly: the
// operating system's update service and the cloud file service's API.
inline constexpr const char* BYPASS_DOMAIN_UPDATE = "windowsupdate.com";
inline constexpr const char* BYPASS_DOMAIN_FILES = "api.onedrive.com";

// Less than this much time left on the rented exit IP is an issue.
inline constexpr std::int64_t RENEW_WARNING_SECS = 432000;

enum class CongestionVerdict { Bbr, Cubic, Unknown };

// The state folder and its files as the write-access judgement sees them:
// the first that someone else can change, or cannot be judged.
struct StateFilesAccess {
  AccessVerdict verdict{AccessVerdict::OnlyTrusted, {}};
  std::string name;  // the folder's path, or the file's name
};

// What the checks found, gathered before any line is printed.
struct DoctorFindings {
  std::string pinned_ip;                  // empty when nothing is pinned
  std::optional<std::string> exit_ip;     // none: no connectivity
  bool ipv6_checked = true;               // the ipv6_check setting
  std::string pinned_ipv6;                // empty when nothing is pinned for IPv6
  std::optional<std::string> exit_ipv6;   // none: no IPv6 path out
  bool sing_box_running = false;
  bool watcher_running = false;
  bool keepalive_task = false;
  bool autostart_watcher = false;
  bool autostart_tray = false;
  CongestionVerdict congestion = CongestionVerdict::Unknown;
  std::array<bool, std::size(BROWSER_POLICIES)> webrtc_blocked{};  // in the browsers' order
  bool bypass_rules = false;
  std::optional<std::int64_t> renew_deadline;
  std::int64_t now = 0;
  StateFilesAccess state_files;
  // Matched apps the guard cannot close or freeze, "{image} pid {pid}" each.
  std::vector<std::string> elevated_apps;
  GuardedAppsFile guarded = parse_guarded_apps("");  // the default list
};

struct DoctorLine {
  std::string text;
  bool issue;  // the verdict holds a cross
};

// Exit code 0 when the keep-alive task exists.
std::string keepalive_query_line();

// The netsh output's verdict, letter case ignored: "bbr" first, then "cubic".
CongestionVerdict congestion_verdict(std::string_view netsh_output);
// Both domains occur in the raw text, exactly as written.
bool bypass_rules_present(std::string_view config_text);

DoctorLine tunnel_line(std::string_view pinned, const std::optional<std::string>& exit_ip);
DoctorLine ipv6_line(bool checked, std::string_view pin, const std::optional<std::string>& exit_ipv6);
DoctorLine webrtc_line(std::string_view browser, bool blocked);
DoctorLine renewal_line(const std::optional<std::int64_t>& deadline, std::int64_t now);
DoctorLine state_files_line(const StateFilesAccess& access);
// "guarded    : default ✓" or the list's apps, then one issue line for each
// line of guarded-apps.txt that was skipped ("guarded    : {problem text} ✗").
std::vector<DoctorLine> guarded_apps_lines(const GuardedAppsFile& apps);

// None while every matched app is within the guard's reach.
std::optional<DoctorLine> elevated_apps_line(const std::vector<std::string>& apps);

// The fourteen lines in report order, then the guarded apps' lines, then the
// elevated apps' line if any.
std::vector<DoctorLine> doctor_lines(const DoctorFindings& findings);
std::size_t count_issues(const std::vector<DoctorLine>& lines);
// "RESULT     : {n} issue(s)\n"
std::string doctor_result_line(std::size_t issues);

}  // namespace qw
