/*
 * Turns one filled DoctorFindings record into the printed report. Each line builder returns its
 * text together with an issue flag, doctor_lines puts the results in order, and count_issues adds
 * up the flags for the closing RESULT line. The builders run no checks of their own: they judge
 * the values they are given, so the findings must be complete before doctor_lines is called.
 */
#include "tray/doctor/doctor.hpp"

#include "core/domain/ipv6_exit.hpp"

#include "core/domain/suite_names.hpp"
#include "core/support/case_fold.hpp"
#include "core/support/text.hpp"

namespace qw {
namespace {

constexpr std::int64_t SECONDS_PER_DAY = 86400;
// PASS and FAIL are std::string rather than char pointers, so that a plain literal can be joined
// to them with +.
const std::string PASS = " \u2713";  // " ✓"
const std::string FAIL = " \u2717";  // " ✗"

// Takes ok but stores its opposite, since DoctorLine records an issue. The flag and the mark in
// the text are set separately, so each caller must keep the two in agreement.
DoctorLine judged(std::string text, bool ok) { return {std::move(text), !ok}; }

// The tail is printed after the cross, and just when the process is absent; an empty one adds
// nothing.
DoctorLine running_line(const char* label, bool running, const char* absent_tail) {
  return judged(std::string(label) + (running ? "running" + PASS : "NOT running" + FAIL + absent_tail),
                running);
}

DoctorLine autostart_line(const wchar_t* value, bool present) {
  return judged("autostart  : " + wide_to_utf8(std::wstring_view(value)) + (present ? PASS : FAIL),
                present);
}

DoctorLine keepalive_line(bool exists) {
  return judged(exists ? "keep-alive : task exists" + PASS
                       : "keep-alive : task MISSING" + FAIL + " (run install-keepalive.cmd)",
                exists);
}

DoctorLine congestion_line(CongestionVerdict verdict) {
  switch (verdict) {
    case CongestionVerdict::Bbr:
      return judged("tcp cc     : BBR2" + PASS, true);
    case CongestionVerdict::Cubic:
      return judged("tcp cc     : CUBIC \u2014 apply tuning (tray menu \u2192 Apply tuning)" + FAIL,
                    false);
    case CongestionVerdict::Unknown:
      // Leaves the switch for the failing line below, so unreadable output counts as an issue.
      break;
  }
  return judged("tcp cc     : unknown (netsh unreadable)" + FAIL, false);
}

DoctorLine bypass_line(bool present) {
  return judged(present ? "wu/onedrive bypass: direct rules present" + PASS
                        : "wu/onedrive bypass: NOT in config" + FAIL,
                present);
}

}  // namespace

std::string keepalive_query_line() {
  return "cmd.exe /c schtasks /Query /TN " + std::string(KEEPALIVE_TASK);
}

CongestionVerdict congestion_verdict(std::string_view netsh_output) {
  const std::string lowered = to_lower_ascii(netsh_output);
  // Tested before "cubic", so output that names both is judged Bbr.
  if (lowered.find("bbr") != std::string::npos) return CongestionVerdict::Bbr;
  if (lowered.find("cubic") != std::string::npos) return CongestionVerdict::Cubic;
  return CongestionVerdict::Unknown;
}

bool bypass_rules_present(std::string_view config_text) {
  // The configuration is searched as plain text and not parsed; both domains must be found, and
  // empty text gives false.
  return config_text.find(BYPASS_DOMAIN_UPDATE) != std::string_view::npos &&
         config_text.find(BYPASS_DOMAIN_FILES) != std::string_view::npos;
}

DoctorLine tunnel_line(std::string_view pinned, const std::optional<std::string>& exit_ip) {
  // Must come first, because the lines below dereference exit_ip.
  if (!exit_ip) return judged("tunnel     : OFFLINE \u2014 checker unreachable" + FAIL, false);
  // With an empty pin any exit IP is reported as wrong, and the text then shows "(expected )".
  if (pinned.empty() || *exit_ip != pinned) {
    return judged("tunnel     : WRONG EXIT IP " + *exit_ip + " (expected " + std::string(pinned) +
                      ")" + FAIL,
                  false);
  }
  return judged("tunnel     : UP \u2014 exit " + *exit_ip + " matches pinned IP" + PASS, true);
}

DoctorLine ipv6_line(bool checked, std::string_view pin, const std::optional<std::string>& exit_ipv6) {
  // A check that is switched off passes, so it does not add to the issue count.
  if (!checked) return judged("ipv6       : not checked \u2014 ipv6_check is off" + PASS, true);
  // The Pinned and Bypass texts dereference exit_ipv6, so they rely on the verdict being NoPath
  // when there is no address.
  switch (ipv6_verdict(pin, exit_ipv6)) {
    case Ipv6Verdict::NoPath:
      return judged("ipv6       : no IPv6 path out" + PASS, true);
    case Ipv6Verdict::Pinned:
      return judged("ipv6       : exit " + *exit_ipv6 + " matches pinned IPv6" + PASS, true);
    case Ipv6Verdict::Bypass:
      break;
  }
  return judged("ipv6       : BYPASS \u2014 exit " + *exit_ipv6 + " leaves past the tunnel (pinned " +
                    (pin.empty() ? std::string("<none>") : std::string(pin)) + ")" + FAIL,
                false);
}

DoctorLine webrtc_line(std::string_view browser, bool blocked) {
  std::string name(browser);
  // Pads short names to six characters so the colons line up: "Edge" gains two blanks, while
  // "Chrome" already fits. Longer names are kept whole.
  if (name.size() < 6) name.resize(6, ' ');
  return judged("webrtc " + name + ": " +
                    (blocked ? "blocked" + PASS : "LEAKS REAL IP \u2014 apply tuning" + FAIL),
                blocked);
}

DoctorLine renewal_line(const std::optional<std::int64_t>& deadline, std::int64_t now) {
  // A missing deadline passes, because the countdown is optional.
  if (!deadline) {
    return judged("renewal    : no renew-deadline.txt \u2014 countdown disabled" + PASS, true);
  }
  // A deadline equal to now has already ended, which leaves at least one second for the division
  // below.
  if (*deadline <= now) {
    return judged("renewal    : TERM ENDED \u2014 the IP is likely gone; renew NOW" + FAIL, false);
  }
  const std::int64_t left = *deadline - now;  // positive, and now is never negative
  // Started days count as whole ones: 86399 seconds left gives 1 day, 86400 gives 2.
  const std::string days = std::to_string(left / SECONDS_PER_DAY + 1);
  // Compares seconds, not the printed days. 432000 seconds left prints 6 days and is an issue,
  // while 432001 also prints 6 days and passes.
  if (left > RENEW_WARNING_SECS) return judged("renewal    : " + days + " days left" + PASS, true);
  return judged("renewal    : " + days + " days left \u2014 RENEW NOW" + FAIL, false);
}

DoctorLine state_files_line(const StateFilesAccess& access) {
  switch (access.verdict.kind) {
    case AccessVerdict::OnlyTrusted:
      // Leaves the switch for the passing line at the end; the other two verdicts return their own
      // failing text.
      break;
    case AccessVerdict::Outsider:
      return judged("state files: " + access.verdict.who + " can change " + access.name + FAIL +
                        " (another user could steer the programs)",
                    false);
    case AccessVerdict::Unreadable:
      return judged("state files: who may change " + access.name + " cannot be read" + FAIL, false);
  }
  return judged("state files: only you, SYSTEM and Administrators can change them" + PASS, true);
}

std::optional<DoctorLine> elevated_apps_line(const std::vector<std::string>& apps) {
  // No line at all rather than a passing one, so the report grows just when there is something to
  // act on.
  if (apps.empty()) return std::nullopt;
  std::string names;
  // The separator goes in front of every name but the first, giving "a, b" with no trailing comma.
  for (const std::string& app : apps) names += (names.empty() ? "" : ", ") + app;
  const bool one = apps.size() == 1;
  return judged("elevated   : " + names + (one ? " runs" : " run") +
                    " elevated \u2014 the guard cannot close or freeze " + (one ? "it" : "them") +
                    FAIL + " (start " + (one ? "it" : "them") + " without admin rights)",
                false);
}

std::vector<DoctorLine> guarded_apps_lines(const GuardedAppsFile& apps) {
  std::vector<DoctorLine> lines;
  // The summary is used for a custom list; otherwise the word "default" stands in for it.
  const std::string listed = apps.custom ? guarded_apps_summary(apps) : std::string("default");
  // This line passes even when entries were skipped; each skipped entry adds its own issue line
  // below.
  lines.push_back({concat({"guarded    : ", listed, PASS}), false});
  for (const GuardedAppsProblem& problem : apps.problems) {
    lines.push_back({concat({"guarded    : ", guarded_apps_problem_text(problem), FAIL}), true});
  }
  return lines;
}

std::vector<DoctorLine> doctor_lines(const DoctorFindings& f) {
  std::vector<DoctorLine> lines;
  lines.push_back(tunnel_line(f.pinned_ip, f.exit_ip));
  lines.push_back(ipv6_line(f.ipv6_checked, f.pinned_ipv6, f.exit_ipv6));
  lines.push_back(running_line("sing-box   : ", f.sing_box_running, ""));
  lines.push_back(running_line("watcher    : ", f.watcher_running, " (banner guard absent)"));
  lines.push_back(keepalive_line(f.keepalive_task));
  lines.push_back(autostart_line(WATCHER_AUTOSTART_VALUE, f.autostart_watcher));
  lines.push_back(autostart_line(TRAY_AUTOSTART_VALUE, f.autostart_tray));
  lines.push_back(congestion_line(f.congestion));
  for (std::size_t i = 0; i < std::size(BROWSER_POLICIES); ++i) {
    // The finding at index i belongs to the browser at index i, so whoever fills webrtc_blocked
    // must follow the order of BROWSER_POLICIES.
    lines.push_back(webrtc_line(BROWSER_POLICIES[i].browser, f.webrtc_blocked[i]));
  }
  lines.push_back(bypass_line(f.bypass_rules));
  lines.push_back(renewal_line(f.renew_deadline, f.now));
  lines.push_back(state_files_line(f.state_files));
  // The loop variable is a non-const reference so that each line can be moved out of the temporary
  // vector, which lives until the loop ends.
  for (DoctorLine& line : guarded_apps_lines(f.guarded)) lines.push_back(std::move(line));
  if (std::optional<DoctorLine> elevated = elevated_apps_line(f.elevated_apps)) {
    lines.push_back(std::move(*elevated));
  }
  return lines;
}

std::size_t count_issues(const std::vector<DoctorLine>& lines) {
  std::size_t issues = 0;
  // Counts the flags and does not search the text for crosses.
  for (const DoctorLine& line : lines) issues += line.issue ? 1 : 0;
  return issues;
}

std::string doctor_result_line(std::size_t issues) {
  return "RESULT     : " + std::to_string(issues) + " issue(s)\n";
}

}  // namespace qw
