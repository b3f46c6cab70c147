/*
 * Checks the text and the pass or fail flag of the doctor report, line by line. Most tests start
 * from findings in which every check passes, change one or more fields, pass the result to
 * doctor_lines and compare the texts with literal strings, while count_issues confirms how many
 * lines count as failures. The order of the report is part of what is checked, since several tests
 * pick a line by its position. The remaining tests call the line builders and the parsers of raw
 * command or config text directly, for edges that a full report would reach only clumsily.
 */
#include "tray/doctor/doctor.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qw {
namespace {

// A fixed clock keeps the day counts the same whenever the tests run. NOW is 28800 seconds past
// midnight UTC (NOW % DAY), so a deadline at today's midnight already lies eight hours back.
constexpr std::int64_t NOW = 1'800'000'000;
constexpr std::int64_t DAY = 86400;
const std::string TICK = "\u2713";
const std::string CROSS = "\u2717";

// The baseline that other tests alter. Fields not set here, such as exit_ipv6, state_files,
// guarded and elevated_apps, keep their defaults, so those defaults must pass too; a new check
// whose default fails would break the tests built on this.
DoctorFindings all_passing() {
  DoctorFindings f;
  // The pin and the exit must be the same address, or the tunnel line turns into WRONG EXIT IP.
  f.pinned_ip = "198.51.100.7";
  f.exit_ip = "198.51.100.7";
  f.sing_box_running = f.watcher_running = f.keepalive_task = true;
  f.autostart_watcher = f.autostart_tray = true;
  f.congestion = CongestionVerdict::Bbr;
  f.webrtc_blocked = {true, true, true};
  f.bypass_rules = true;
  // 30 * DAY is 2592000 seconds; divided by 86400 and with the current day added it reads as 31
  // days, well clear of the point where renewal becomes an issue.
  f.renew_deadline = NOW + 30 * DAY;
  f.now = NOW;
  return f;
}

// Drops the issue flags so that a whole report can be compared in one step; tests that care about
// the flags check them separately.
std::vector<std::string> texts(const std::vector<DoctorLine>& lines) {
  std::vector<std::string> out;
  for (const auto& line : lines) out.push_back(line.text);
  return out;
}

// Fixes the order as well as the wording. The positions 0 to 14 used by the later tests refer to
// this list, so a line inserted in the middle shifts their indexes.
TEST(Doctor, AllPassingGivesTheFifteenLinesAndNoIssue) {
  const auto lines = doctor_lines(all_passing());
  const std::vector<std::string> want = {
      "tunnel     : UP \u2014 exit 198.51.100.7 matches pinned IP \u2713",
      "ipv6       : no IPv6 path out \u2713",
      "sing-box   : running \u2713",
      "watcher    : running \u2713",
      "keep-alive : task exists \u2713",
      "autostart  : QuillonWatch \u2713",
      "autostart  : QuillonTray \u2713",
      "tcp cc     : BBR2 \u2713",
      "webrtc Chrome: blocked \u2713",
      "webrtc Edge  : blocked \u2713",
      "webrtc Brave : blocked \u2713",
      "wu/onedrive bypass: direct rules present \u2713",
      "renewal    : 31 days left \u2713",  // 30 whole days and the current one
      "state files: only you, SYSTEM and Administrators can change them \u2713",
      "guarded    : default \u2713",
  };
  EXPECT_EQ(texts(lines), want);
  EXPECT_EQ(count_issues(lines), 0u);
  // The result line carries its own newline, unlike the texts of the report lines above.
  EXPECT_EQ(doctor_result_line(0), "RESULT     : 0 issue(s)\n");
}

// Every failing verdict is one issue, including those that go on after the
// cross; each row changes one finding and names the one line it expects.
TEST(Doctor, EachFailingVerdictIsOneIssue) {
  using Change = std::function<void(DoctorFindings&)>;
  // Each lambda has a type of its own, so std::function is what lets them share one array. The
  // index is the zero-based position in the report; it repeats where one line can fail in several
  // ways, as the tunnel line does with an unreachable checker, a different exit or an empty pin.
  struct Row {
    std::size_t index;
    Change change;
    const char* line;
  } rows[] = {
      {0, [](auto& f) { f.exit_ip.reset(); }, "tunnel     : OFFLINE \u2014 checker unreachable \u2717"},
      {0, [](auto& f) { f.exit_ip = "203.0.113.50"; },
       "tunnel     : WRONG EXIT IP 203.0.113.50 (expected 198.51.100.7) \u2717"},
      {0, [](auto& f) { f.pinned_ip.clear(); },
       "tunnel     : WRONG EXIT IP 198.51.100.7 (expected ) \u2717"},
      {0, [](auto& f) { f.pinned_ip.clear(), f.exit_ip.reset(); },
       "tunnel     : OFFLINE \u2014 checker unreachable \u2717"},
      {1, [](auto& f) { f.exit_ipv6 = "2001:db8::5"; },
       "ipv6       : BYPASS \u2014 exit 2001:db8::5 leaves past the tunnel (pinned <none>) \u2717"},
      {1, [](auto& f) { f.exit_ipv6 = "2001:db8::5", f.pinned_ipv6 = "2001:db8::6"; },
       "ipv6       : BYPASS \u2014 exit 2001:db8::5 leaves past the tunnel (pinned 2001:db8::6) "
       "\u2717"},
      {2, [](auto& f) { f.sing_box_running = false; }, "sing-box   : NOT running \u2717"},
      {3, [](auto& f) { f.watcher_running = false; },
       "watcher    : NOT running \u2717 (banner guard absent)"},
      {4, [](auto& f) { f.keepalive_task = false; },
       "keep-alive : task MISSING \u2717 (run install-keepalive.cmd)"},
      {5, [](auto& f) { f.autostart_watcher = false; }, "autostart  : QuillonWatch \u2717"},
      {6, [](auto& f) { f.autostart_tray = false; }, "autostart  : QuillonTray \u2717"},
      {7, [](auto& f) { f.congestion = CongestionVerdict::Cubic; },
       "tcp cc     : CUBIC \u2014 apply tuning (tray menu \u2192 Apply tuning) \u2717"},
      {7, [](auto& f) { f.congestion = CongestionVerdict::Unknown; },
       "tcp cc     : unknown (netsh unreadable) \u2717"},
      {8, [](auto& f) { f.webrtc_blocked[0] = false; },
       "webrtc Chrome: LEAKS REAL IP \u2014 apply tuning \u2717"},
      {9, [](auto& f) { f.webrtc_blocked[1] = false; },
       "webrtc Edge  : LEAKS REAL IP \u2014 apply tuning \u2717"},
      {10, [](auto& f) { f.webrtc_blocked[2] = false; },
       "webrtc Brave : LEAKS REAL IP \u2014 apply tuning \u2717"},
      {11, [](auto& f) { f.bypass_rules = false; }, "wu/onedrive bypass: NOT in config \u2717"},
      {12, [](auto& f) { f.renew_deadline = NOW + 5 * DAY; },
       "renewal    : 6 days left \u2014 RENEW NOW \u2717"},
      {12, [](auto& f) { f.renew_deadline = NOW; },
       "renewal    : TERM ENDED \u2014 the IP is likely gone; renew NOW \u2717"},
      {13, [](auto& f) { f.state_files = {{AccessVerdict::Outsider, "BUILTIN\\Users"}, "settings.txt"}; },
       "state files: BUILTIN\\Users can change settings.txt \u2717 (another user could steer the "
       "programs)"},
      {13,
       [](auto& f) {
         // Here the changeable object is a folder path rather than a file name, and the report
         // prints it whole.
         f.state_files = {{AccessVerdict::Outsider, "Everyone"}, "C:\\Users\\ann\\.quillon-watch"};
       },
       "state files: Everyone can change C:\\Users\\ann\\.quillon-watch \u2717 (another user could "
       "steer the programs)"},
      {13, [](auto& f) { f.state_files = {{AccessVerdict::Unreadable, ""}, "proxy-state.txt"}; },
       "state files: who may change proxy-state.txt cannot be read \u2717"},
  };
  const auto base = texts(doctor_lines(all_passing()));
  for (const Row& row : rows) {
    // A fresh baseline for each row keeps one row's change from leaking into the next.
    DoctorFindings f = all_passing();
    row.change(f);
    const auto lines = doctor_lines(f);
    // An assertion that ends the test, because the lines are indexed below and a shorter report
    // would be read out of bounds.
    ASSERT_EQ(lines.size(), 15u) << row.line;
    auto want = base;
    // Only the named line is replaced in the copy of the passing report, so the comparison also
    // proves that the change left the other fourteen lines alone.
    want[row.index] = row.line;
    EXPECT_EQ(texts(lines), want) << row.line;
    EXPECT_EQ(count_issues(lines), 1u) << row.line;
    // The count alone would accept a flag on the wrong line; together with it, this shows that the
    // one issue belongs to the line that changed.
    EXPECT_TRUE(lines[row.index].issue) << row.line;
  }
}

// The IPv6 line's passing verdicts: the pin compared by value, and the
// check switched off said so.
TEST(Doctor, Ipv6LinePassesWithoutAPathAMatchingPinOrTheCheckOff) {
  // The pin 2001:DB8:0:0::6 and the exit 2001:db8::6 are two spellings of one address, so a plain
  // string comparison would fail that row; the text shows the exit's spelling. The last row has an
  // exit but no pin and still passes, because the switched-off check is decided first.
  const struct {
    bool checked;
    const char* pin;
    std::optional<std::string> ip;
    const char* line;
  } rows[] = {
      {true, "", std::nullopt, "ipv6       : no IPv6 path out \u2713"},
      {true, "2001:db8::6", std::nullopt, "ipv6       : no IPv6 path out \u2713"},
      {true, "2001:DB8:0:0::6", "2001:db8::6",
       "ipv6       : exit 2001:db8::6 matches pinned IPv6 \u2713"},
      {false, "", "2001:db8::5", "ipv6       : not checked \u2014 ipv6_check is off \u2713"},
  };
  for (const auto& row : rows) {
    const DoctorLine line = ipv6_line(row.checked, row.pin, row.ip);
    EXPECT_EQ(line.text, row.line);
    EXPECT_FALSE(line.issue) << row.line;
  }
}

// The guarded apps' line names the list, and each skipped line of the file
// is an issue of its own after it.
TEST(Doctor, GuardedAppsLineAndOneIssuePerSkippedLine) {
  const struct {
    const char* file;
    std::vector<std::string> lines;
  } rows[] = {
      {"claude.exe\nnode.exe | claude-code\n", {"guarded    : default \u2713"}},
      {"cursor.exe\nnode.exe | My-Agent\n", {"guarded    : cursor.exe, node.exe | My-Agent \u2713"}},
      {"cursor.exe\nC:\\x\\a.exe\nsvchost.exe\n",
       {"guarded    : cursor.exe \u2713",
        "guarded    : guarded-apps.txt line 2 skipped (not a plain .exe file name): C:\\x\\a.exe "
        "\u2717",
        "guarded    : guarded-apps.txt line 3 skipped (refused: the suite, the tunnel or a system "
        "process): svchost.exe \u2717"}},
  };
  for (const auto& row : rows) {
    DoctorFindings f = all_passing();
    f.guarded = parse_guarded_apps(row.file);
    const auto lines = doctor_lines(f);
    const auto all = texts(lines);
    // Skips the fourteen lines before the guarded one, at positions 0 to 13, which leaves that
    // line and whatever follows it.
    const std::vector<std::string> tail(all.begin() + 14, all.end());
    EXPECT_EQ(tail, row.lines) << row.file;
    // The first expected line is the passing summary, so it is subtracted: three lines in the last
    // row mean two issues.
    EXPECT_EQ(count_issues(lines), row.lines.size() - 1) << row.file;
  }
}

TEST(Doctor, IssuesAreExactlyTheLinesWithACross) {
  // Most fields fail by their defaults. The ones set below need a value, since a missing deadline
  // or a missing IPv6 exit counts as passing.
  DoctorFindings worst;  // every check failed
  worst.renew_deadline = NOW - 1;
  worst.now = NOW;
  worst.state_files = {{AccessVerdict::Outsider, "Everyone"}, "settings.txt"};
  worst.exit_ipv6 = "2001:db8::5";
  const auto lines = doctor_lines(worst);
  // Fourteen rather than fifteen: the guarded list is left at its default, and that line passes.
  EXPECT_EQ(count_issues(lines), 14u);
  EXPECT_EQ(doctor_result_line(14), "RESULT     : 14 issue(s)\n");
  for (const auto& f : {worst, all_passing()}) {
    for (const DoctorLine& line : doctor_lines(f)) {
      const bool cross = line.text.find(CROSS) != std::string::npos;
      const bool tick = line.text.find(TICK) != std::string::npos;
      EXPECT_EQ(line.issue, cross) << line.text;
      // Exactly one of the two marks must appear; a line with both or with neither fails here.
      EXPECT_NE(cross, tick) << line.text;
    }
  }
}

// Matched apps out of the guard's reach add a line of their own, an issue,
// after the guarded apps' line; none adds nothing, so the report keeps its
// fifteen lines.
TEST(Doctor, ElevatedAppsAddOneLineThatIsAnIssue) {
  // The expected text changes with the number of apps: one gives "runs" and "it", two are joined
  // by a comma and give "run" and "them".
  struct Row {
    std::vector<std::string> apps;
    const char* line;  // nullptr: no line
  } rows[] = {
      {{}, nullptr},
      {{"claude.exe pid 1234"},
       "elevated   : claude.exe pid 1234 runs elevated \u2014 the guard cannot close or freeze it "
       "\u2717 (start it without admin rights)"},
      {{"claude.exe pid 1234", "node.exe pid 77"},
       "elevated   : claude.exe pid 1234, node.exe pid 77 run elevated \u2014 the guard cannot "
       "close or freeze them \u2717 (start them without admin rights)"},
  };
  for (const Row& row : rows) {
    DoctorFindings f = all_passing();
    f.elevated_apps = row.apps;
    const auto lines = doctor_lines(f);
    ASSERT_EQ(lines.size(), row.line == nullptr ? 15u : 16u) << row.apps.size();
    EXPECT_EQ(count_issues(lines), row.line == nullptr ? 0u : 1u) << row.apps.size();
    // The added line must come after the guarded line and not push it from position 14.
    EXPECT_EQ(lines[14].text, "guarded    : default \u2713");
    if (row.line != nullptr) EXPECT_EQ(lines.back().text, row.line);
  }
}

// Days are the whole days left plus the current one, but the warning goes by seconds. At 432001
// seconds the line says 6 days and passes; at 432000, exactly five days, it still says 6 but is an
// issue. The INT64_MIN row needs the ended term to be recognised without subtracting now first, as
// that would overflow. INT64_MAX with now at 0 gives 106751991167300 whole days, plus one.
TEST(DoctorRenewal, DaysAndTheFiveDayEdge) {
  struct Row {
    std::optional<std::int64_t> deadline;
    std::int64_t now;
    const char* line;
    bool issue;
  } rows[] = {
      {std::nullopt, NOW, "renewal    : no renew-deadline.txt \u2014 countdown disabled \u2713", false},
      {NOW + 432001, NOW, "renewal    : 6 days left \u2713", false},
      {NOW + 432000, NOW, "renewal    : 6 days left \u2014 RENEW NOW \u2717", true},
      {NOW + 431999, NOW, "renewal    : 5 days left \u2014 RENEW NOW \u2717", true},
      {NOW + 6 * DAY, NOW, "renewal    : 7 days left \u2713", false},
      {NOW + 1, NOW, "renewal    : 1 days left \u2014 RENEW NOW \u2717", true},
      {NOW + DAY, NOW, "renewal    : 2 days left \u2014 RENEW NOW \u2717", true},
      {NOW, NOW, "renewal    : TERM ENDED \u2014 the IP is likely gone; renew NOW \u2717", true},
      // Midnight UTC of today has passed.
      {NOW - NOW % DAY, NOW, "renewal    : TERM ENDED \u2014 the IP is likely gone; renew NOW \u2717",
       true},
      {INT64_MIN, NOW, "renewal    : TERM ENDED \u2014 the IP is likely gone; renew NOW \u2717", true},
      {INT64_MAX, 0, "renewal    : 106751991167301 days left \u2713", false},
  };
  for (const Row& row : rows) {
    const DoctorLine line = renewal_line(row.deadline, row.now);
    EXPECT_EQ(line.text, row.line);
    EXPECT_EQ(line.issue, row.issue) << row.line;
  }
}

TEST(DoctorChecks, CongestionAndBypassVerdicts) {
  EXPECT_EQ(congestion_verdict("Congestion Control Provider : BBR2\r\n"), CongestionVerdict::Bbr);
  EXPECT_EQ(congestion_verdict("Congestion Control Provider : bbr2"), CongestionVerdict::Bbr);
  EXPECT_EQ(congestion_verdict("Congestion Control Provider : CUBIC"), CongestionVerdict::Cubic);
  // BBR wins wherever it stands in the text, even after a mention of CUBIC; neither name, or empty
  // output, gives Unknown.
  EXPECT_EQ(congestion_verdict("cubic, then bbr"), CongestionVerdict::Bbr);
  EXPECT_EQ(congestion_verdict("Congestion Control Provider : newreno"), CongestionVerdict::Unknown);
  EXPECT_EQ(congestion_verdict(""), CongestionVerdict::Unknown);

  EXPECT_TRUE(bypass_rules_present(
      R"({"route":{"rules":[{"domain_suffix":["windowsupdate.com","api.onedrive.com"],"outbound":"direct"}]}})"));
  // The search is on plain text: both domains must occur, in either order, and the input need not
  // be JSON. Unlike the congestion check, it is case-sensitive, as the mixed-case rows below show.
  EXPECT_TRUE(bypass_rules_present("api.onedrive.com ... windowsupdate.com"));
  EXPECT_FALSE(bypass_rules_present("windowsupdate.com only"));
  EXPECT_FALSE(bypass_rules_present("api.onedrive.com only"));
  EXPECT_FALSE(bypass_rules_present("WindowsUpdate.com api.onedrive.com"));
  EXPECT_FALSE(bypass_rules_present("windowsupdate.com API.OneDrive.com"));
  EXPECT_FALSE(bypass_rules_present(""));
}

TEST(DoctorChecks, BrowserNamesFillASixCharacterField) {
  // Chrome fills the field by itself, while Edge gets two spaces and Brave one, which keeps the
  // colons aligned.
  EXPECT_EQ(webrtc_line("Chrome", true).text, "webrtc Chrome: blocked \u2713");
  EXPECT_EQ(webrtc_line("Edge", true).text, "webrtc Edge  : blocked \u2713");
  EXPECT_EQ(webrtc_line("Brave", false).text, "webrtc Brave : LEAKS REAL IP \u2014 apply tuning \u2717");
}

TEST(DoctorChecks, KeepaliveQueryNamesTheTaskTheInstallCreates) {
  // The whole command is compared, so a changed task name or switch shows up here.
  EXPECT_EQ(keepalive_query_line(), "cmd.exe /c schtasks /Query /TN quillon-apps-keepalive");
}

}  // namespace
}  // namespace qw
