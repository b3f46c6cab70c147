/*
 * Checks the tuning run: its elevated PowerShell command line, its log texts, and the sequence
 * that freezes the apps, runs the script, and probes the exit IP until it is the pinned one.
 * TuningWorld stands in for the system with a clock that moves only when the code sleeps or
 * probes, so a full minute of verification takes no real time. The apps may be resumed only after
 * a match; otherwise they stay frozen and the log says so. In every case action_busy is freed at
 * the end, after a last refresh.
 */
#include "tray/tuning/tuning.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell_models.hpp"

namespace qw {
namespace {

using Events = std::vector<std::string>;

TEST(TuningCommandLine, DefaultPathGivesThePlainLine) {
  EXPECT_EQ(tuning_command_line("C:\\quillon\\apply-tuning.cmd"),
            "powershell -NoProfile -Command \"Start-Process -Verb RunAs -Wait -FilePath "
            "'C:\\quillon\\apply-tuning.cmd'\"");
}

// Through the C runtime's split and PowerShell's single-quoted string, the
// path arrives whole and nothing after it can be read as PowerShell code.
TEST(TuningCommandLine, PathsReachStartProcessUnchanged) {
  // Each path crosses two parsers, so the test undoes both: first the split into arguments, then
  // the single-quoted string starting right after this head. PowerShell also accepts curly quotes
  // as single quotes, which is why those are among the paths. Getting back exactly one item equal
  // to the path shows that no quote in it ended the string early.
  const std::string head = "Start-Process -Verb RunAs -Wait -FilePath ";
  for (const std::string path : {
           "C:\\Users\\O'Brien\\quillon\\apply-tuning.cmd",
           "C:\\it's'; Remove-Item C:\\ -Recurse; '\\apply-tuning.cmd",
           "C:\\Program Files\\quillon watch\\apply-tuning.cmd",
           "C:\\50% & more $(calc)\\apply-tuning.cmd",
           "C:\\\u2018curly\u2019 \u201bquotes\u201a\\apply-tuning.cmd",
           "C:\\caf\u00e9\\apply-tuning.cmd",
       }) {
    SCOPED_TRACE(path);
    const std::vector<std::string> argv = shell_models::crt_split(tuning_command_line(path));
    ASSERT_EQ(argv.size(), 4u);
    EXPECT_EQ(argv[0], "powershell");
    EXPECT_EQ(argv[1], "-NoProfile");
    EXPECT_EQ(argv[2], "-Command");
    ASSERT_EQ(argv[3].substr(0, head.size()), head);
    EXPECT_EQ(shell_models::ps_single_quoted_items(argv[3], head.size()),
              std::vector<std::string>{path});
  }
}

// The unsigned exit code is printed as a signed 32-bit number, which makes HRESULT failures
// negative: 0x80070005 is 2147942405, and less 4294967296 that gives -2147024891.
TEST(TuningTexts, ExitCodeIsSigned) {
  EXPECT_EQ(tuning_finished_line(0), "[tuning] script finished (rc=0)");
  EXPECT_EQ(tuning_finished_line(1), "[tuning] script finished (rc=1)");
  EXPECT_EQ(tuning_finished_line(259), "[tuning] script finished (rc=259)");
  EXPECT_EQ(tuning_finished_line(0xFFFFFFFFu), "[tuning] script finished (rc=-1)");
  EXPECT_EQ(tuning_finished_line(0x80070005u), "[tuning] script finished (rc=-2147024891)");
}

struct TuningWorld {
  TrayState state;
  std::size_t frozen = 0;
  std::uint32_t rc = 0;
  std::vector<std::optional<std::string>> answers;  // one per probe; none after the last
  bool script_throws = false;
  bool proxy_on = true;
  Events events;
  std::size_t probes = 0;
  std::uint64_t clock_ms = 0;
  std::uint64_t probe_ms = 0;  // what each probe takes

  void add(std::string event) { events.push_back(std::move(event)); }

  TuningSeams seams() {
    return {
        [this](std::string_view line) { add("log " + std::string(line)); },
        [this] {
          add("freeze");
          return frozen;
        },
        [this](const std::string& line, unsigned timeout_ms) {
          // Throws before the event is added, so a failed script leaves no "run" entry.
          if (script_throws) throw std::runtime_error("no script");
          add("run " + std::to_string(timeout_ms) + " " + line);
          return rc;
        },
        {
            [this] { return clock_ms; },
            [this](unsigned ms) {
              add("sleep " + std::to_string(ms));
              clock_ms += ms;
            },
            [this](unsigned budget_ms) {
              ++probes;
              EXPECT_LE(probe_ms, 45000u);
              // A probe uses up the smaller of its own duration and its budget. If the budget is
              // the smaller, the clock moves by the budget and there is no answer, whatever the
              // list holds, though the probe still counts.
              const std::uint64_t took = probe_ms < budget_ms ? probe_ms : budget_ms;
              clock_ms += took;
              if (took < probe_ms) return std::optional<std::string>();  // cut off
              return probes <= answers.size() ? answers[probes - 1] : std::nullopt;
            },
        },
        [this] {
          add("resume");
          // The count of resumed apps is 0 while the proxy is off, even with apps frozen. That is
          // how the run learns that a verified tunnel did not release them.
          return proxy_on ? frozen : 0;
        },
        [this] { add(std::string("refresh, busy ") + (state.action_busy ? "held" : "free")); },
    };
  }
};

const std::string SCRIPT = "C:\\quillon\\apply-tuning.cmd";

TEST(TuningRun, ResumedOnceTheExitIpIsThePinnedOne) {
  TuningWorld r;
  r.state.action_busy = true;
  r.state.pinned_exit_ip.set("198.51.100.7");
  r.frozen = 1;
  r.rc = 1;  // a declined prompt: the verification runs all the same
  // No answer, then a wrong address, then the pinned one: neither of the first two may resume the
  // apps or end the loop. Each probe has a 2000 ms sleep before it, hence three sleeps.
  r.answers = {std::nullopt, "203.0.113.50", "198.51.100.7"};
  run_tuning(r.state, SCRIPT, r.seams());
  EXPECT_EQ(r.events,
            (Events{"log [tuning] apply: tuning script + tunnel restart (UAC)", "freeze",
                    "run 120000 " + tuning_command_line(SCRIPT),
                    "log [tuning] script finished (rc=1)", "sleep 2000", "sleep 2000",
                    "sleep 2000", "resume", "log [tuning] tunnel verified up \u2014 claude resumed",
                    "refresh, busy held"}));
  EXPECT_EQ(r.probes, 3u);
  EXPECT_FALSE(r.state.action_busy.load());
}

TEST(TuningRun, VerifiedWithTheProxyOffLeavesTheAppsFrozenAndSaysSo) {
  TuningWorld r;
  r.state.action_busy = true;
  r.state.pinned_exit_ip.set("198.51.100.7");
  r.frozen = 1;
  r.proxy_on = false;
  r.answers = {"198.51.100.7"};
  run_tuning(r.state, SCRIPT, r.seams());
  // The entry before the last is the outcome line, since the closing refresh always comes after
  // it.
  EXPECT_EQ(r.events[r.events.size() - 2],
            "log [tuning] tunnel verified up \u2014 the proxy is off, claude stays frozen until it "
            "is switched on");
}

// A blackholed tunnel: every probe runs into its time-outs. The minute is
// real time, not thirty attempts, and no probe runs past it.
TEST(TuningRun, VerificationEndsAfterAMinuteOfRealTimeWhateverTheProbesTake) {
  TuningWorld r;
  r.state.action_busy = true;
  r.state.pinned_exit_ip.set("198.51.100.7");
  r.frozen = 1;
  r.probe_ms = 45000;
  r.answers.assign(40, std::nullopt);
  run_tuning(r.state, SCRIPT, r.seams());
  // Sleep to 2000, probe to 47000, sleep to 49000; the second probe would need 45000 but has only
  // 11000 left, so it is cut off at 60000 and no third one starts.
  EXPECT_EQ(r.clock_ms, 60000u);
  EXPECT_EQ(r.probes, 2u);
  EXPECT_EQ(r.events[r.events.size() - 2],
            "log [tuning] tunnel did NOT come back \u2014 claude left suspended (safe)");
}

// A probe that began before the tunnel's last change is no verification.
TEST(TuningRun, AnAnswerFromBeforeATunnelChangeDoesNotCount) {
  TuningWorld r;
  r.state.action_busy = true;
  r.state.pinned_exit_ip.set("198.51.100.7");
  r.answers = {"198.51.100.7", "198.51.100.7"};
  auto seams = r.seams();
  // Keeps the original probe so that the wrapper can change the tunnel and then still answer
  // through it.
  const auto probe = seams.verify.probe;
  int calls = 0;
  seams.verify.probe = [&](unsigned budget) {
    // The change falls inside the first probe, after it began and before it answers. Its answer is
    // the pinned IP but must be dropped, so a second probe is needed, and the reading that remains
    // is fresh.
    if (++calls == 1) r.state.reading.mark_tunnel_change();  // the script restarts sing-box
    return probe(budget);
  };
  run_tuning(r.state, SCRIPT, seams);
  EXPECT_EQ(r.probes, 2u);
  EXPECT_EQ(r.state.reading.fresh_kind("198.51.100.7"), ReadingKind::Pinned);
}

TEST(TuningRun, ThirtyAttemptsWithoutThePinnedIpLeaveTheAppsFrozen) {
  const struct {
    const char* name;
    const char* pinned;
    std::size_t frozen;
    std::optional<std::string> answer;
    const char* line;
  } rows[] = {
      {"nothing frozen, no connectivity", "198.51.100.7", 0, std::nullopt,
       "log [tuning] tunnel did NOT come back"},
      {"apps frozen, raw exit", "198.51.100.7", 2, "203.0.113.50",
       "log [tuning] tunnel did NOT come back \u2014 claude left suspended (safe)"},
      {"nothing pinned never verifies", "", 1, "198.51.100.7",
       "log [tuning] tunnel did NOT come back \u2014 claude left suspended (safe)"},
      {"byte comparison", "198.51.100.7", 0, "198.51.100.07",
       "log [tuning] tunnel did NOT come back"},
  };
  // Probes take no time here, so thirty sleeps of 2000 ms fill the minute and give exactly 30
  // attempts. The frozen count only picks the wording: the "left suspended" part appears when
  // there are apps to leave.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TuningWorld r;
    r.state.action_busy = true;
    r.state.pinned_exit_ip.set(row.pinned);
    r.frozen = row.frozen;
    // More answers than attempts, so the loop ends by its own limit and not because the list ran
    // out.
    r.answers.assign(40, row.answer);
    run_tuning(r.state, SCRIPT, r.seams());
    EXPECT_EQ(r.probes, 30u);
    EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "sleep 2000"), 30);
    EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "resume"), 0);
    ASSERT_GE(r.events.size(), 3u);
    EXPECT_EQ(r.events[r.events.size() - 2], row.line);
    EXPECT_EQ(r.events.back(), "refresh, busy held");
    EXPECT_FALSE(r.state.action_busy.load());
  }
}

TEST(TuningRun, AnUnexpectedFailureStillFreesTheFlag) {
  TuningWorld r;
  r.state.action_busy = true;
  r.script_throws = true;
  // The exception is passed on, but the refresh and the release of the flag still happen, in that
  // order. A flag left set would block each later toggle as well, since both actions share it.
  EXPECT_THROW(run_tuning(r.state, SCRIPT, r.seams()), std::runtime_error);
  EXPECT_FALSE(r.state.action_busy.load());
  EXPECT_EQ(r.events.back(), "refresh, busy held");
}

}  // namespace
}  // namespace qw
