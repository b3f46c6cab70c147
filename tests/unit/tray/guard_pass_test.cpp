// The guard pass: its decisions as tables, and whole passes run against
// recording fakes of everything it touches.
#include "tray/guard/guard_pass.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qw {
namespace {

using Ids = std::vector<std::uint32_t>;
using C = KeepClosedChoice;
using P = FreezePhase;
using A = AutoAction;

// Checks the guard pass, first its pure decisions and then whole passes run through GuardSeams
// filled with recording fakes. A pass with the intent on and the display not Off only resets.
// Otherwise it plans from settings, choice, latch and phase, detects if the plan needs it, drops
// apps already frozen, probes the exit address when the intent is on, then closes the apps or
// starts or joins an auto-enable, and ends with the DNS watch. State carries over between passes,
// so the order of steps within a test matters.
TEST(GuardPass, ResetOnlyWithTheIntentOnAndTheDisplayNotOff) {
  EXPECT_TRUE(is_reset_pass(false, DisplayState::On));
  EXPECT_TRUE(is_reset_pass(false, DisplayState::Unverified));
  EXPECT_FALSE(is_reset_pass(false, DisplayState::Off));
  EXPECT_FALSE(is_reset_pass(true, DisplayState::On));
  EXPECT_FALSE(is_reset_pass(true, DisplayState::Off));
}

// Closing wins over auto-enable, but only while its setting is on: with closing off, a KeepClosed
// choice still leads to Start.
TEST(GuardPass, PlanTable) {
  struct Row {
    bool close_setting, auto_setting;
    C choice;
    // Set once an auto-enable has started. With Verified or None it blocks another one, while
    // Failed still lets later apps join.
    bool latch;
    // Verifying gives Join even with the latch clear, so a reset in the middle of verification
    // does not start a second auto-enable. Verified with the latch clear starts afresh.
    P phase;
    bool close_now;
    A action;
  } rows[] = {
      // Keep closed: close, whatever else holds.
      {true, true, C::KeepClosed, false, P::None, true, A::None},
      {true, true, C::KeepClosed, true, P::Verifying, true, A::None},
      {true, false, C::KeepClosed, false, P::None, true, A::None},
      // Allowed (or closing off): the first detection starts an auto-enable...
      {true, true, C::Allow, false, P::None, false, A::Start},
      {false, true, C::KeepClosed, false, P::None, false, A::Start},
      {true, true, C::Allow, false, P::Verified, false, A::Start},
      // ...later ones join it while it verifies or after it failed...
      {true, true, C::Allow, true, P::Verifying, false, A::Join},
      {true, true, C::Allow, true, P::Failed, false, A::Join},
      // ...also when a reset pass cleared the latch while it verifies...
      {true, true, C::Allow, false, P::Verifying, false, A::Join},
      // ...and once it verified, the latch holds until the next reset pass.
      {true, true, C::Allow, true, P::Verified, false, A::None},
      {true, true, C::Allow, true, P::None, false, A::None},
      // Both off: nothing at all.
      {false, false, C::Allow, false, P::Verifying, false, A::None},
      {true, false, C::Allow, false, P::None, false, A::None},
  };
  int i = 0;
  for (const Row& row : rows) {
    const PassPlan plan = plan_pass(row.close_setting, row.auto_setting, row.choice, row.latch, row.phase);
    EXPECT_EQ(plan.close_now, row.close_now) << "row " << i;
    EXPECT_EQ(plan.auto_action, row.action) << "row " << i;
    // Detection is wanted only when its result could lead to an action.
    EXPECT_EQ(plan.detect(), row.close_now || row.action != A::None) << "row " << i;
    ++i;
  }
}

TEST(GuardPass, RecheckVerdicts) {
  // The first argument is the pinned address, the second the probe's answer. No answer is judged
  // first, so it gives NoConnectivity even with nothing pinned.
  EXPECT_EQ(judge_recheck("198.51.100.7", std::nullopt), RecheckVerdict::NoConnectivity);
  EXPECT_EQ(judge_recheck("", std::nullopt), RecheckVerdict::NoConnectivity);
  EXPECT_EQ(judge_recheck("198.51.100.7", std::string("198.51.100.7")), RecheckVerdict::FalseOff);
  // An empty pin has nothing to compare with, so any answer counts as FalseOff. Leak needs a
  // pinned address and a different answer.
  EXPECT_EQ(judge_recheck("", std::string("203.0.113.50")), RecheckVerdict::FalseOff);
  EXPECT_EQ(judge_recheck("198.51.100.7", std::string("203.0.113.50")), RecheckVerdict::Leak);
  // Five seconds, boundary included: 104 - 100 is too soon, 105 - 100 is due. A last time of 0
  // makes the first check due at once.
  EXPECT_FALSE(recheck_due(104, 100));
  EXPECT_TRUE(recheck_due(105, 100));
  EXPECT_TRUE(recheck_due(1700000000, 0));
}

// Everything a pass touches, with what it did recorded in order.
struct Fake {
  // True is guard mode. False means the intent is on, and then the display state decides between a
  // reset pass and a re-check.
  bool marked_off = true;
  bool close_while_off = true;
  bool auto_enable = true;
  bool dns_watch = true;
  std::int64_t now = 1000;
  Ids detected;
  // Ids already held. The fake takes them out of the detected list, so the pass acts on the new
  // ones alone.
  Ids frozen;
  P phase = P::None;
  std::optional<std::string> probed;
  unsigned killed = 0;
  std::vector<std::string> calls;
  std::vector<std::string> logs;
  // Keeps the address and not the contents, to show that the scan gets the caller's own set and no
  // copy.
  const DnsSeenNames* seen_by_scan = nullptr;

  // Puts the ids into the recorded call, so that one string comparison covers both the call and
  // its arguments, as in "start 7,42".
  static std::string ids(const Ids& v) {
    std::string s;
    for (auto id : v) s += (s.empty() ? "" : ",") + std::to_string(id);
    return s;
  }

  // The members are filled by position, so this order must follow GuardSeams. Neighbours with the
  // same signature, such as start and join, could be swapped without a compile error. The lambdas
  // hold this, so the Fake must outlive the seams. Settings, clock, phase and the frozen filter
  // leave no record in calls.
  GuardSeams seams() {
    return {
        [this] { return marked_off; },
        [this](std::string_view key) {
          if (key == "close_while_off") return close_while_off;
          if (key == "auto_enable") return auto_enable;
          // A setting the fake does not know fails the test instead of quietly reading as off.
          ADD_FAILURE() << "unexpected setting " << key;
          return false;
        },
        [this] { return now; },
        [this] {
          calls.push_back("detect");
          return detected;
        },
        [this](Ids in) {
          // Works on a by-value copy and keeps the order, so detected itself stays as the test set
          // it.
          std::erase_if(in, [&](std::uint32_t id) {
            return std::find(frozen.begin(), frozen.end(), id) != frozen.end();
          });
          return in;
        },
        [this] { return phase; },
        [this] {
          calls.push_back("probe");
          return probed;
        },
        [this] { calls.push_back("refresh"); },
        [this] { calls.push_back("delete pid file"); },
        [this] { calls.push_back("end session"); },
        [this] {
          calls.push_back("kill");
          return killed;
        },
        [this] { calls.push_back("ask"); },
        [this](Ids v) { calls.push_back("start " + ids(v)); },
        [this](Ids v) { calls.push_back("join " + ids(v)); },
        [this](DnsSeenNames& seen) {
          calls.push_back("dns");
          seen_by_scan = &seen;
        },
        [this](std::string_view m) { logs.emplace_back(m); },
    };
  }
};

// state and own live for the whole test, so latches, the re-check time and the pass count carry
// over from one pass() to the next.
struct PassTest : ::testing::Test {
  TrayState state;
  GuardThreadState own;
  Fake fake;

  std::vector<std::string> pass() {
    // Only calls is cleared. logs keeps growing through a test, which is why later checks look at
    // logs.back().
    fake.calls.clear();
    run_guard_pass(state, own, fake.seams());
    return fake.calls;
  }
};

using Calls = std::vector<std::string>;

TEST_F(PassTest, ResetPassRearmsEverythingAndTouchesNothingElse) {
  fake.marked_off = false;
  state.display_state = DisplayState::On;
  state.auto_enable_latch = true;
  state.asked_latch = true;
  state.keep_closed_choice = C::Allow;
  own.dns_seen_names.insert("api.claude.ai");
  // Neither detect nor dns appears: a reset pass ends before both.
  EXPECT_EQ(pass(), (Calls{"delete pid file", "end session"}));
  EXPECT_FALSE(state.auto_enable_latch);
  EXPECT_FALSE(state.asked_latch);
  EXPECT_EQ(state.keep_closed_choice, C::KeepClosed);
  EXPECT_TRUE(own.dns_seen_names.empty());
  state.display_state = DisplayState::Unverified;
  // The second pass makes both calls again, although nothing was left to reset.
  EXPECT_EQ(pass(), (Calls{"delete pid file", "end session"}));
}

TEST_F(PassTest, ThePidFileIsRefreshedEveryHundredthPassInGuardModeOnly) {
  int refreshes = 0;
  for (int i = 1; i <= 300; ++i) {
    // Pass 200 falls into the reset stretch and gets no refresh, and pass 251 does not make up for
    // it; the next one comes at 300.
    fake.marked_off = i <= 150 || i > 250;  // passes 151..250 are reset passes
    const Calls calls = pass();
    const bool refreshed = std::count(calls.begin(), calls.end(), "refresh") == 1;
    refreshes += refreshed;
    EXPECT_EQ(refreshed, i == 100 || i == 300) << "pass " << i;
  }
  EXPECT_EQ(refreshes, 2);
}

TEST_F(PassTest, KeepClosedKillsEveryPassAndAsksOncePerOffPeriod) {
  fake.detected = {42};
  fake.killed = 0;  // the kill ended nothing: still asked
  // The question depends on detection, not on the number of processes ended.
  EXPECT_EQ(pass(), (Calls{"detect", "kill", "ask", "dns"}));
  // With 0 closed no line is logged. logs[0] is evaluated only if the check fails, so the empty
  // vector is not indexed on success.
  EXPECT_TRUE(fake.logs.empty()) << fake.logs[0];
  fake.killed = 2;
  // The first pass set asked_latch, so the kill repeats and the question does not.
  EXPECT_EQ(pass(), (Calls{"detect", "kill", "dns"}));
  EXPECT_EQ(fake.logs, (std::vector<std::string>{"[guard] proxy off \u2014 closed 2 matched process(es)"}));
  // Someone else (the toggle worker) won the latch first: no question here.
  state.asked_latch = false;
  // The exchange mimics another thread claiming the question; whoever finds the latch already true
  // must not ask.
  state.asked_latch.exchange(true);
  EXPECT_EQ(pass(), (Calls{"detect", "kill", "dns"}));
}

TEST_F(PassTest, NothingDetectedMeansNothingDoneButTheDnsWatch) {
  EXPECT_EQ(pass(), (Calls{"detect", "dns"}));
  fake.close_while_off = false;
  fake.auto_enable = false;
  fake.detected = {42};
  // With both settings off the plan wants no detection, so 42 is not even looked for, while the
  // DNS watch still runs.
  EXPECT_EQ(pass(), (Calls{"dns"}));
}

TEST_F(PassTest, AllowStartsOneAutoEnableAndLaterAppsJoinIt) {
  state.keep_closed_choice = C::Allow;
  fake.detected = {7, 42};
  EXPECT_EQ(pass(), (Calls{"detect", "start 7,42", "dns"}));
  // What auto_enable does when its worker starts.
  state.auto_enable_latch = true;
  fake.phase = P::Verifying;
  fake.frozen = {7, 42};
  EXPECT_EQ(pass(), (Calls{"detect", "dns"})) << "all held: nothing to do";
  // 7 and 42 are filtered out as frozen, leaving 99 alone to join.
  fake.detected = {7, 42, 99};
  EXPECT_EQ(pass(), (Calls{"detect", "join 99", "dns"}));
  fake.phase = P::Failed;
  fake.detected = {7, 42, 99, 120};
  fake.frozen = {7, 42, 99};
  EXPECT_EQ(pass(), (Calls{"detect", "join 120", "dns"}));
  fake.phase = P::Verified;
  // 120 is still detected and not frozen, yet the plan is None, so the pass does not even detect.
  EXPECT_EQ(pass(), (Calls{"dns"})) << "the latch holds after a verified auto-enable";
}

TEST_F(PassTest, IntentOnDisplayOffRechecksAtMostEveryFiveSeconds) {
  // Intent on with the display Off is a contradiction, so the pass probes the exit address before
  // it closes anything.
  fake.marked_off = false;
  state.display_state = DisplayState::Off;
  state.sing_box_state = SingBoxState::NotRunning;
  state.pinned_exit_ip.set("198.51.100.7");
  fake.detected = {42};

  fake.probed = std::nullopt;
  EXPECT_EQ(pass(), (Calls{"detect", "probe", "dns"}));
  EXPECT_EQ(fake.logs.back(), "[guard] re-check got no connectivity \u2014 no leak possible, not killing");
  EXPECT_EQ(state.display_state, DisplayState::Unverified);
  // The time is stamped even though the probe got no answer, so the five seconds count from 1000
  // and a pass at 1004 must not probe.
  EXPECT_EQ(state.last_guard_recheck, 1000);

  // The pass before moved the display to Unverified, and with the intent on that would make the
  // next one a reset pass.
  state.display_state = DisplayState::Off;
  fake.now = 1004;
  EXPECT_EQ(pass(), (Calls{"detect", "dns"})) << "4 s later: no probe, no action";

  fake.now = 1005;
  fake.probed = "198.51.100.7";
  EXPECT_EQ(pass(), (Calls{"detect", "probe", "dns"}));
  EXPECT_EQ(fake.logs.back(), "[guard] false OFF \u2014 tunnel verified up, not killing");
  EXPECT_EQ(state.display_state, DisplayState::Off) << "sing-box seen not running: stays Off";

  fake.now = 1010;
  // The same FalseOff verdict now corrects the display to On, because sing-box is no longer
  // recorded as not running.
  state.sing_box_state = SingBoxState::NotObserved;
  EXPECT_EQ(pass(), (Calls{"detect", "probe", "dns"}));
  EXPECT_EQ(state.display_state, DisplayState::On);

  state.display_state = DisplayState::Off;
  fake.now = 1015;
  // This differs from the pinned address, so the verdict is Leak and the planned close goes ahead.
  // The question comes too, as no earlier pass in this test set asked_latch.
  fake.probed = "203.0.113.50";
  fake.killed = 1;
  EXPECT_EQ(pass(), (Calls{"detect", "probe", "kill", "ask", "dns"}));
  EXPECT_EQ(fake.logs.back(), "[guard] proxy off \u2014 closed 1 matched process(es)");
}

// No address is pinned, so the probe's answer cannot be told from a leak and the apps are left
// running.
TEST_F(PassTest, NothingPinnedRechecksAsFalseOff) {
  fake.marked_off = false;
  state.display_state = DisplayState::Off;
  fake.detected = {42};
  fake.probed = "203.0.113.50";
  EXPECT_EQ(pass(), (Calls{"detect", "probe", "dns"}));
  EXPECT_EQ(fake.logs.back(), "[guard] false OFF \u2014 tunnel verified up, not killing");
}

TEST_F(PassTest, AppsAlreadyFrozenNeedNoRecheckProbe) {
  fake.marked_off = false;
  state.display_state = DisplayState::Off;
  state.keep_closed_choice = C::Allow;
  state.auto_enable_latch = true;
  state.pinned_exit_ip.set("198.51.100.7");
  fake.phase = P::Failed;
  fake.detected = {7};
  fake.frozen = {7};
  // The frozen filter comes before the probe: with 7 already held, nothing new is left to act on.
  EXPECT_EQ(pass(), (Calls{"detect", "dns"}));
  fake.detected = {7, 8};
  fake.probed = "203.0.113.50";
  // The clock still reads 1000, so this probe is due only because the pass before left the
  // re-check time alone. The differing address then lets 8 join the failed auto-enable.
  EXPECT_EQ(pass(), (Calls{"detect", "probe", "join 8", "dns"}));
}

TEST_F(PassTest, TheDnsWatchGetsTheThreadsOwnNames) {
  own.dns_seen_names.insert("x.claude.ai");
  pass();
  // Comparing addresses shows that the scan gets the set kept between passes; names added to a
  // copy would be lost and reported as new again.
  ASSERT_EQ(fake.seen_by_scan, &own.dns_seen_names);
  // A guard pass leaves the known names in place, unlike a reset pass, which empties them.
  EXPECT_EQ(own.dns_seen_names.count("x.claude.ai"), 1u);
}

}  // namespace
}  // namespace qw
