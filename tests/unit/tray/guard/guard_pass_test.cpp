// Whole guard passes run against a recording fake of everything a pass
// touches: the matched apps (with a registry of holds), the closing,
// freezing and thawing, the auto-enable, the re-check and the queries.
#include "tray/guard/guard_pass.hpp"

#include "tray/guard/guard_constants.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qw {
namespace {

using C = KeepClosedChoice;
using Calls = std::vector<std::string>;
// Runs whole guard passes against a fake that records each action as a short string, then compares
// the strings in order. A test sets the intent, settings, clock and apps in the fake and the
// tunnel's condition in TrayState, and calls pass(). Holds, latches and the last reading carry
// over from one pass to the next, so each test is a story whose steps depend on the earlier ones.
// The fake only records an auto-enable or a re-check; the test itself plays their outcome by
// changing the state.
const std::string PINNED = "198.51.100.7";

struct Fake {
  bool marked_off = true;
  bool close_while_off = true;
  bool auto_enable = true;
  std::int64_t now = 1000;
  bool unreadable = false;
  bool dns_watch = false;
  int lists_read = 0;
  int tree_refreshes = 0;
  int scans = 0;
  // The running matched apps by id (creation time 1) and what holds them.
  std::map<std::uint32_t, Hold> apps;
  // Of them, the descendants, by the id of the app whose tree they are in.
  std::map<std::uint32_t, std::uint32_t> app_of;
  // Of them, the node.exe processes not yet classified (and their
  // descendants, which the real list marks so too).
  std::set<std::uint32_t> unclassified;
  // frozen-pids.txt cannot be written.
  bool unrecorded = false;
  Calls calls;
  std::vector<std::string> logs;
  const DnsSeenNames* seen_by_scan = nullptr;

  void call(const std::string& what) { calls.push_back(what); }
  static std::string id(const GuardApp& app) { return std::to_string(app.key.pid); }

  GuardSeams seams() {
    return {
        [this] { return marked_off; },
        [this](std::string_view key) {
          if (key == "close_while_off") return close_while_off;
          if (key == "auto_enable") return auto_enable;
          if (key == "dns_watch") return dns_watch;
          ADD_FAILURE() << "unexpected setting " << key;
          return false;
        },
        [this] { return now; },
        [this] {
          ++lists_read;
          std::vector<GuardApp> list;
          for (const auto& [pid, hold] : apps) {
            GuardApp app{{pid, 1}, hold, !unclassified.contains(pid), false, std::nullopt};
            if (const auto parent = app_of.find(pid); parent != app_of.end()) {
              app.descendant = true;
              const auto head = apps.find(parent->second);
              if (head != apps.end()) app.app_hold = head->second;
            }
            list.push_back(app);
          }
          return list;
        },
        [this] { return unreadable; },
        [this](const GuardApp& app) {
          call("close " + id(app));
          apps.erase(app.key.pid);
          return true;
        },
        [this](const GuardApp& app, Hold hold) {
          if (unrecorded) {
            call("unrecorded " + id(app));
            return FreezeResult::Unrecorded;
          }
          call((hold == Hold::UntilVerified ? "hold " : "freeze ") + id(app));
          apps[app.key.pid] = hold;
          return FreezeResult::Held;
        },
        [this](const GuardApp& app) {
          call("thaw " + id(app));
          apps[app.key.pid] = Hold::None;
        },
        [this] {
          ThawedCount thawed;
          for (auto& [pid, hold] : apps) {
            if (std::exchange(hold, Hold::None) == Hold::None) continue;
            ++thawed.processes;
            if (!app_of.contains(pid)) ++thawed.apps;
          }
          if (thawed.processes != 0) call("thaw all");
          return thawed;
        },
        [this] {
          return static_cast<std::size_t>(std::count_if(apps.begin(), apps.end(), [](const auto& a) {
            return a.second == Hold::UntilVerified;
          }));
        },
        [] {},
        [this] { ++tree_refreshes; },
        [this] { call("query"); },
        [this] { call("delete pid file"); },
        [this] { call("ask"); },
        [this] { call("auto-enable"); },
        [this] {
          call("re-check");
          return true;
        },
        [this](DnsSeenNames& seen) {
          ++scans;
          seen_by_scan = &seen;
        },
        [this](std::string_view m) { logs.emplace_back(m); },
    };
  }
};

struct Guard {
  TrayState state;
  GuardThreadState own;
  Fake fake;

  Guard() { state.pinned_exit_ip.set(PINNED); }

  Calls pass() {
    fake.calls.clear();
    run_guard_pass(state, own, fake.seams());
    return fake.calls;
  }
  // A probe that began after every earlier one and answered ip.
  void read(std::optional<std::string> ip) {
    state.reading.offer(state.reading.begin_probe(++probe_ms), ip);
  }
  std::uint64_t probe_ms = 0;
  // Intent on, tunnel up and verified.
  void verified() {
    fake.marked_off = false;
    state.display_state = DisplayState::On;
    read(PINNED);
  }
};

struct PassTest : ::testing::Test, Guard {};

TEST_F(PassTest, KeepClosedClosesEveryPassAndAsksOncePerOffPeriod) {
  fake.apps = {{42, Hold::None}};
  EXPECT_EQ(pass(), (Calls{"close 42", "ask"}));
  EXPECT_EQ(fake.logs, (std::vector<std::string>{"[guard] proxy off \u2014 closed 1 matched process(es)"}));
  fake.apps = {{43, Hold::None}, {44, Hold::None}};
  // No second "ask": the latch set in the first pass lasts for the whole off period.
  EXPECT_EQ(pass(), (Calls{"close 43", "close 44"}));
  EXPECT_EQ(fake.logs.back(), "[guard] proxy off \u2014 closed 2 matched process(es)");
  EXPECT_EQ(pass(), Calls{}) << "nothing left: nothing done";
}

TEST_F(PassTest, DescendantsShareTheirAppsFateButNotItsCountOrQuestion) {
  // Off and kept closed, with an app an earlier ON left held until
  // verified: a child it started just before is held with it, not closed
  // as a free one is.
  fake.apps = {{7, Hold::UntilVerified}, {20, Hold::None}, {30, Hold::None}};
  fake.app_of = {{20, 7}};
  EXPECT_EQ(pass(), (Calls{"hold 20", "close 30", "ask"}));
  EXPECT_EQ(fake.logs.back(), "[guard] proxy off \u2014 closed 1 matched process(es)");
  // The app is free and closed now: its tree goes with it, counted as one.
  fake.apps = {{7, Hold::None}, {20, Hold::None}, {21, Hold::None}};
  fake.app_of = {{20, 7}, {21, 7}};
  EXPECT_EQ(pass(), (Calls{"close 7", "close 20", "close 21"}));
  EXPECT_EQ(fake.logs.back(), "[guard] proxy off \u2014 closed 1 matched process(es)");
  // A child left when its app ended keeps the fate of a free one.
  fake.apps = {{22, Hold::None}};
  fake.app_of = {{22, 7}};
  const std::size_t logged = fake.logs.size();
  EXPECT_EQ(pass(), (Calls{"close 22"}));
  EXPECT_EQ(fake.logs.size(), logged) << "no matched app was closed";
}

// The notification counts apps: an app frozen with its tree is one, and so
// is its thaw, whether one by one or all at the verified ON.
TEST_F(PassTest, NoticesCountTheAppsNotTheirTrees) {
  const auto shown = [this] {
    state.notices.take_due(0);
    const std::optional<NoticeCounts> due = state.notices.take_due(NOTICE_BURST_MS);
    return due ? notice_text(*due) : std::string();
  };
  verified();
  fake.apps = {{7, Hold::None}, {20, Hold::None}, {21, Hold::None}};
  fake.app_of = {{20, 7}, {21, 7}};
  state.reading.mark_tunnel_change();
  state.display_state = DisplayState::Off;
  EXPECT_EQ(pass(), (Calls{"freeze 7", "freeze 20", "freeze 21", "re-check"}));
  EXPECT_EQ(shown(), "1 app frozen \u2014 the exit IP is not verified");
  EXPECT_EQ(pass(), Calls{}) << "held already: nothing new";
  state.display_state = DisplayState::On;
  read(PINNED);
  EXPECT_EQ(pass(), (Calls{"thaw all"}));
  // The spacing since the last one has passed by the next look.
  state.notices.take_due(10 * NOTICE_SPACING_MS);
  const std::optional<NoticeCounts> due =
      state.notices.take_due(10 * NOTICE_SPACING_MS + NOTICE_BURST_MS);
  ASSERT_TRUE(due.has_value());
  EXPECT_EQ(notice_text(*due), "1 app thawed \u2014 the exit IP is verified");
}

TEST_F(PassTest, TheTreeOfAnUnclassifiedNodeIsFrozenWithItNeverClosed) {
  fake.apps = {{9, Hold::None}, {23, Hold::None}};
  fake.app_of = {{23, 9}};
  fake.unclassified = {9, 23};
  EXPECT_EQ(pass(), (Calls{"freeze 9", "freeze 23"}));
}

TEST_F(PassTest, AllowFreezesAtOnceWhateverHoldsActionBusyAndStartsTheAutoEnable) {
  state.keep_closed_choice = C::Allow;
  state.action_busy = true;  // a toggle runs: the start seam is refused and logs
  fake.apps = {{7, Hold::None}};
  EXPECT_EQ(pass(), (Calls{"hold 7", "auto-enable"}));
  // 7 is held already, so only the start is tried again.
  EXPECT_EQ(pass(), (Calls{"auto-enable"})) << "tried again while the latch is clear";
  // auto_enable won action_busy: latch set, verifying.
  state.auto_enable_latch = true;
  state.auto_enable_verifying = true;
  fake.marked_off = false;  // it wrote "on"
  // Drops the earlier reading, so the pass below decides on verifying alone.
  state.reading.mark_tunnel_change();
  fake.apps[8] = Hold::None;  // started while it verifies
  EXPECT_EQ(pass(), (Calls{"hold 8"}));
  // Verified: everything thaws.
  state.auto_enable_verifying = false;
  read(PINNED);
  EXPECT_EQ(pass(), (Calls{"thaw all"}));
  EXPECT_EQ(fake.logs.back(), "[guard] tunnel verified up \u2014 claude resumed");
}

TEST_F(PassTest, ATunnelDropFreezesAtOnceAndTheReadingDecides) {
  verified();
  fake.apps = {{7, Hold::None}};
  EXPECT_EQ(pass(), Calls{});
  // The tunnel dies: nothing read since, so frozen, and a re-check starts.
  state.reading.mark_tunnel_change();
  state.display_state = DisplayState::Off;
  EXPECT_EQ(pass(), (Calls{"freeze 7", "re-check"}));
  EXPECT_TRUE(state.recheck_in_flight);
  EXPECT_EQ(state.last_guard_recheck, 1000);
  fake.apps[8] = Hold::None;
  EXPECT_EQ(pass(), (Calls{"freeze 8"})) << "one re-check in flight";
  // No connectivity proves nothing: they stay frozen; re-checked at the
  // spacing.
  state.recheck_in_flight = false;
  read(std::nullopt);
  fake.now = 1004;
  EXPECT_EQ(pass(), Calls{});
  fake.now = 1005;
  EXPECT_EQ(pass(), (Calls{"re-check"}));
  // Traffic on another address: closed, and the verdict holds for a relaunch.
  state.recheck_in_flight = false;
  read("203.0.113.50");
  EXPECT_EQ(pass(), (Calls{"close 7", "close 8", "ask"}));
  fake.apps = {{9, Hold::None}};
  EXPECT_EQ(pass(), (Calls{"close 9"}));
}

// A suspend freezes the apps; a probe before the machine sleeps (the same
// path) frees nothing, nor does a reading from before the wake; the fresh
// probe after it does. A suspend that never slept holds for a minute only.
TEST_F(PassTest, ASleepHoldsTheAppsUntilAProbeAfterTheWake) {
  verified();
  fake.apps = {{7, Hold::None}};
  EXPECT_EQ(pass(), Calls{});
  state.reading.mark_tunnel_change();  // the window thread, at the suspend
  state.asleep = true;
  EXPECT_EQ(pass(), (Calls{"freeze 7", "re-check"}));
  state.recheck_in_flight = false;
  read(PINNED);  // probed before the machine slept
  EXPECT_EQ(pass(), Calls{});
  state.reading.mark_tunnel_change();  // the wake
  state.asleep = false;
  EXPECT_EQ(pass(), Calls{}) << "the probe from before the sleep frees nothing";
  read(PINNED);
  EXPECT_EQ(pass(), Calls{"thaw all"});

  state.asleep = true;
  state.reading.mark_tunnel_change();
  read(PINNED);
  for (std::uint32_t n = 0; n < SUSPEND_HOLD_PASSES; ++n) {
    pass();
    ASSERT_NE(fake.apps[7], Hold::None) << "pass " << n;
  }
  EXPECT_EQ(pass(), Calls{"thaw all"}) << "no wake came: the machine did not sleep";
}

TEST_F(PassTest, AVerifiedAutoEnableLeavesNothingFreeWhenTheTunnelDiesLater) {
  verified();
  state.auto_enable_latch = true;  // its off period's latch, still set
  state.display_state = DisplayState::Off;  // the display has not left Off
  fake.apps = {{7, Hold::None}};
  // Many passes show that neither the leftover latch nor the Off display ever freezes a verified
  // app.
  for (int i = 0; i < 600; ++i) pass();
  EXPECT_EQ(fake.apps[7], Hold::None) << "verified: free";
  EXPECT_TRUE(state.recheck_in_flight) << "a tunnel that looks down is re-checked all the same";
  state.reading.mark_tunnel_change();  // sing-box ends
  // No "re-check" here: the one started in the loop still counts as in flight.
  EXPECT_EQ(pass(), (Calls{"freeze 7"}));
}

TEST_F(PassTest, AnOnThatNeverVerifiesLeavesItsAppsFrozenAndSaysSo) {
  fake.marked_off = false;
  state.display_state = DisplayState::Unverified;
  state.turning_on = true;
  state.turning_on_since = 1000;
  state.reading.mark_tunnel_change();
  fake.apps = {{7, Hold::None}};
  EXPECT_EQ(pass(), (Calls{"hold 7"}));
  read("203.0.113.50");  // the tunnel is not up yet
  fake.now = 1030;
  // 30 seconds in, the wrong address neither closes 7 nor starts a re-check, because the ON is
  // still verifying.
  EXPECT_EQ(pass(), Calls{});
  fake.now = 1060;  // the minute is over
  state.display_state = DisplayState::Off;
  // 1060 - 1000 = 60 ends the verifying, so the guard's own re-check takes over.
  EXPECT_EQ(pass(), Calls{"re-check"});
  EXPECT_EQ(fake.logs.back(),
            "[guard] tunnel did NOT come up after 60s \u2014 claude left suspended (safe). Restore "
            "the tunnel, then restart claude.");
  EXPECT_EQ(fake.apps[7], Hold::UntilVerified) << "never closed";
  pass();
  // The further pass must not repeat the message.
  EXPECT_EQ(std::count(fake.logs.begin(), fake.logs.end(), fake.logs.back()), 1);
}

// The IPv6 side: a bypass holds the apps as a raw exit does, and they thaw
// at the first pass that finds both readings clean.
TEST_F(PassTest, AnIpv6BypassHoldsTheAppsUntilBothSidesAreClean) {
  fake.close_while_off = false;
  state.reading_v6.set_checking(true);
  verified();
  const auto read_v6 = [&](std::optional<std::string> ip) {
    state.reading_v6.offer(state.reading_v6.begin(state.reading.epoch()), std::move(ip),
                           state.reading.epoch());
  };
  read_v6("2001:db8::5");
  fake.apps = {{7, Hold::None}};
  EXPECT_EQ(pass(), (Calls{"hold 7"}));
  EXPECT_EQ(pass(), Calls{}) << "no IPv4 re-check, no auto-enable: neither mends it";
  read_v6(std::nullopt);
  EXPECT_EQ(pass(), (Calls{"thaw all"}));
  EXPECT_EQ(fake.apps[7], Hold::None);
}

// An ON that verified over IPv4 while the IPv6 side was not read yet: the
// apps stay held without a "did NOT come up" line, and thaw once IPv6
// reads clean.
TEST_F(PassTest, AnOnWaitsForTheIpv6SideWithoutCallingItAFailure) {
  fake.marked_off = false;
  state.reading_v6.set_checking(true);
  state.display_state = DisplayState::Unverified;
  state.turning_on = true;
  state.turning_on_since = 1000;
  state.reading.mark_tunnel_change();
  fake.apps = {{7, Hold::None}};
  EXPECT_EQ(pass(), (Calls{"hold 7"}));
  read(PINNED);
  state.display_state = DisplayState::On;
  state.turning_on = false;  // the checker verified the IPv4 exit
  EXPECT_EQ(pass(), Calls{});
  EXPECT_TRUE(fake.logs.empty());
  state.reading_v6.offer(state.reading_v6.begin(state.reading.epoch()), std::nullopt,
                         state.reading.epoch());
  EXPECT_EQ(pass(), (Calls{"thaw all"}));
}

TEST_F(PassTest, RearmingClearsTheOffPeriodAndDeletesOnlyAFileAQueryWrote) {
  fake.unreadable = true;
  fake.apps = {{7, Hold::None}};
  EXPECT_EQ(pass(), (Calls{"close 7", "ask", "query"}));
  verified();
  state.auto_enable_latch = true;
  state.keep_closed_choice = C::Allow;
  own.dns_seen_names.insert("api.claude.ai");
  // The query in the first pass left a file to delete. The next pass expects no call, so the
  // deletion happens once.
  EXPECT_EQ(pass(), (Calls{"delete pid file"}));
  EXPECT_FALSE(state.auto_enable_latch);
  EXPECT_FALSE(state.asked_latch);
  EXPECT_EQ(state.keep_closed_choice, C::KeepClosed);
  EXPECT_TRUE(own.dns_seen_names.empty());
  EXPECT_EQ(pass(), Calls{}) << "no file to delete: the disk is not touched";
}

// A query's file is what tells the node.exe processes that cannot be read:
// while the icon is amber it stays, and goes only once the proxy counts as
// verified on.
TEST_F(PassTest, ThePidFileOutlivesTheAmberPassesAndGoesAtTheVerifiedOn) {
  fake.unreadable = true;
  fake.apps = {{7, Hold::None}};
  fake.unclassified = {7};
  EXPECT_EQ(pass(), (Calls{"freeze 7", "query"}));
  fake.marked_off = false;  // switched on: amber, nothing verified yet
  state.display_state = DisplayState::Unverified;
  for (int i = 0; i < 30; ++i) {
    const Calls calls = pass();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "delete pid file"), 0) << "amber pass " << i;
  }
  read(PINNED);
  EXPECT_EQ(pass(), (Calls{"delete pid file", "thaw all"}));
}

// A node.exe that only the query can tell shares a matched app's fate but is
// frozen where a matched one is closed, and neither asks the keep-closed
// question nor starts the auto-enable: it may be anybody's node.exe.
TEST_F(PassTest, AnUnclassifiedNodeIsFrozenWhereAMatchedAppIsClosed) {
  struct Row {
    const char* name;
    bool marked_off;
    KeepClosedChoice choice;
    std::optional<std::string> reading;
    Calls unclassified_calls;
    Calls classified_calls;
  } rows[] = {
      {"off, kept closed", true, C::KeepClosed, std::nullopt, {"freeze 9"}, {"close 9", "ask"}},
      {"off, allowed", true, C::Allow, std::nullopt, {"hold 9"}, {"hold 9", "auto-enable"}},
      {"on, the raw IP seen", false, C::KeepClosed, "203.0.113.50", {"freeze 9", "re-check"},
       {"close 9", "ask", "re-check"}},
      {"on and verified", false, C::KeepClosed, PINNED, {}, {}},
  };
  for (const Row& row : rows) {
    for (const bool classified : {false, true}) {
      Guard t;
      t.fake.marked_off = row.marked_off;
      t.state.keep_closed_choice = row.choice;
      t.state.display_state = row.marked_off ? DisplayState::Off : DisplayState::Unverified;
      if (row.reading) t.read(row.reading);
      t.fake.apps = {{9, Hold::None}};
      if (!classified) t.fake.unclassified = {9};
      EXPECT_EQ(t.pass(), classified ? row.classified_calls : row.unclassified_calls)
          << row.name << (classified ? ", classified" : ", unclassified");
    }
  }
}

// Where frozen-pids.txt cannot be written nothing is suspended: closed when
// the user keeps the apps closed, otherwise left running as after a failed
// freeze (the auto-enable still starts).
TEST_F(PassTest, AFreezeThatCannotBeWrittenDownClosesOnlyWhereClosingIsChosen) {
  fake.unrecorded = true;
  fake.marked_off = false;
  state.display_state = DisplayState::Unverified;
  fake.apps = {{7, Hold::None}};
  EXPECT_EQ(pass(), (Calls{"unrecorded 7", "close 7", "re-check"})) << "nothing read yet: kept closed";
  fake.apps = {{8, Hold::None}};
  fake.unclassified = {8};
  EXPECT_EQ(pass(), (Calls{"unrecorded 8"})) << "an unclassified node.exe is never closed";
  fake.unclassified.clear();
  fake.marked_off = true;
  state.display_state = DisplayState::Off;
  state.keep_closed_choice = C::Allow;
  EXPECT_EQ(pass(), (Calls{"unrecorded 8", "auto-enable"}));
  EXPECT_EQ(fake.apps[8], Hold::None) << "left running";
}

TEST_F(PassTest, AClosingThatEndsNothingStillAsks) {
  fake.apps = {{7, Hold::None}};
  GuardSeams seams = fake.seams();
  // Replaces one seam in a copy; the app stays in the fake's map, as nothing erases it.
  seams.close = [](const GuardApp&) { return false; };  // it ended meanwhile, say
  run_guard_pass(state, own, seams);
  // The question hangs on a matched app having been found, not on a successful close.
  EXPECT_TRUE(state.asked_latch);
  EXPECT_TRUE(fake.logs.empty()) << "nothing closed, nothing said";
}

TEST_F(PassTest, TheProcessQueryRunsOnlyForUnreadableAppsAtMostOncePerHundredPasses) {
  int queries = 0;
  for (int i = 1; i <= 250; ++i) {
    fake.unreadable = i > 20;
    const Calls calls = pass();
    queries += static_cast<int>(std::count(calls.begin(), calls.end(), "query"));
    // Pass 21 is the first with an unreadable app and queries at once; the next ones wait 100
    // passes each, giving 121 and 221.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "query") == 1, i == 21 || i == 121 || i == 221)
        << "pass " << i;
  }
  EXPECT_EQ(queries, 3);
  verified();
  EXPECT_EQ(pass(), (Calls{"delete pid file"}));
  for (int i = 0; i < 200; ++i) EXPECT_EQ(pass(), Calls{}) << "verified: no query";
}

TEST_F(PassTest, BothSettingsOffActOnNothingAndTheDnsWatchGetsTheThreadsNames) {
  fake.close_while_off = false;
  fake.auto_enable = false;
  fake.apps = {{7, Hold::None}, {8, Hold::Reversible}};
  // 7 was never held, so only the frozen 8 needs a call.
  EXPECT_EQ(pass(), (Calls{"thaw 8"}));
  EXPECT_EQ(fake.scans, 0) << "dns_watch off";
  fake.dns_watch = true;
  own.dns_seen_names.insert("x.claude.ai");
  pass();
  // Compares addresses: the scan must get the thread's own set, since names added to a copy would
  // be lost after the pass.
  ASSERT_EQ(fake.seen_by_scan, &own.dns_seen_names);
  EXPECT_EQ(own.dns_seen_names.count("x.claude.ai"), 1u);
  fake.marked_off = false;  // an intent "on" that looks down is not watched
  state.display_state = DisplayState::Off;
  pass();
  // The one scan is from the pass with the intent off; the last pass added none.
  EXPECT_EQ(fake.scans, 1);
}

TEST_F(PassTest, VerifiedOnReadsNoProcessListAndThawsWhatNoTuningRunHolds) {
  verified();
  fake.apps = {{7, Hold::UntilVerified}};
  state.tuning_running = true;
  EXPECT_EQ(pass(), Calls{});
  EXPECT_EQ(fake.apps[7], Hold::UntilVerified) << "the tuning run holds it";
  state.tuning_running = false;
  EXPECT_EQ(pass(), (Calls{"thaw all"}));
  EXPECT_EQ(fake.logs.back(), "[guard] tunnel verified up \u2014 claude resumed");
  const int refreshed = fake.tree_refreshes;
  for (int i = 0; i < 100; ++i) EXPECT_EQ(pass(), Calls{});
  EXPECT_EQ(fake.lists_read, 0);
  EXPECT_EQ(fake.tree_refreshes - refreshed, 2) << "the trees kept known every 50 passes";
  // The tunnel's process is gone: it looks down, so the apps are looked at.
  state.display_state = DisplayState::Off;
  pass();
  EXPECT_EQ(fake.lists_read, 1);
}

}  // namespace
}  // namespace qw
