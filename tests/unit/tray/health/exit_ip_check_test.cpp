#include "tray/health/exit_ip_check.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace qw {
namespace {

// The clock never moves in these tests, so a start time of NOW - 59 is exactly 59 seconds old.
constexpr std::int64_t NOW = 1'800'000'000;

TEST(ExitIpCheck, Classification) {
  const auto none = std::optional<std::string>();
  const auto pinned = std::optional<std::string>("203.0.113.7");
  const auto raw = std::optional<std::string>("198.51.100.4");
  struct Row {
    const char* name;
    const char* pinned;
    std::optional<std::string> result;
    SingBoxState sing_box;
    DisplayState state;
    const char* ip_text;
  } rows[] = {
      {"verified", "203.0.113.7", pinned, SingBoxState::Running, DisplayState::On, "203.0.113.7"},
      {"not yet observed does not force Off", "203.0.113.7", pinned, SingBoxState::NotObserved,
       DisplayState::On, "203.0.113.7"},
      {"raw exit", "203.0.113.7", raw, SingBoxState::Running, DisplayState::Off, "198.51.100.4"},
      {"no connectivity", "203.0.113.7", none, SingBoxState::Running, DisplayState::Unverified,
       "<no connectivity>"},
      {"pinned IP but sing-box not running", "203.0.113.7", pinned, SingBoxState::NotRunning,
       DisplayState::Off, "203.0.113.7"},
      {"no connectivity and sing-box not running", "203.0.113.7", none, SingBoxState::NotRunning,
       DisplayState::Off, "<no connectivity>"},
      {"nothing pinned is never On", "", pinned, SingBoxState::Running, DisplayState::Off, "203.0.113.7"},
      {"byte comparison", "203.0.113.7", std::optional<std::string>("203.000.113.7"),
       SingBoxState::Running, DisplayState::Off, "203.000.113.7"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CheckOutcome got = classify_check(row.pinned, row.result, row.sing_box);
    EXPECT_EQ(got.state, row.state);
    EXPECT_EQ(got.ip_text, row.ip_text);
  }
}

TEST(ExitIpCheck, FastRhythmAndCacheBypassOnlyInsideTheTurningOnWindow) {
  EXPECT_TRUE(turning_on_window_open(true, NOW, NOW));
  // The window is half open: at 59 seconds it is still open, at exactly 60 it is closed.
  EXPECT_TRUE(turning_on_window_open(true, NOW - 59, NOW));
  EXPECT_FALSE(turning_on_window_open(true, NOW - 60, NOW));
  // The flag alone closes the window, even when the start time is this very second.
  EXPECT_FALSE(turning_on_window_open(false, NOW, NOW));
  // An age limit of 0 accepts no cached answer, so a proxy that is just coming up is judged by a
  // new probe.
  EXPECT_EQ(checker_max_age_secs(true), 0u);
  EXPECT_EQ(checker_max_age_secs(false), 25u);
  EXPECT_EQ(checker_wait_ms(true), 1000u);
  EXPECT_EQ(checker_wait_ms(false), 10000u);
  EXPECT_EQ(kicker_delay_ms(true), 700u);
  EXPECT_EQ(kicker_delay_ms(false), 2000u);
}

// A checker cycle against recording seams.
struct FakeWorld {
  TrayState state;
  CheckerThreadState own;
  std::optional<std::string> answer;
  bool no_answer_counts = false;  // the tunnel kept changing during the probes
  std::vector<std::uint64_t> asked_ages;
  int on_writes = 0;
  int refreshes = 0;
  std::function<void()> during_lookup = [] {};
  std::optional<std::int64_t> cached_at;  // the lookup answers from the cache, probed then
  std::uint64_t now_ms = 600'000;
  std::int64_t now_unix = NOW;

  CheckerSeams seams() {
    return {
        [this] { return now_unix; },
        [this] { return now_ms; },
        [this](std::uint64_t age) -> std::optional<ExitIpLookup> {
          asked_ages.push_back(age);
          during_lookup();
          if (no_answer_counts) return std::nullopt;
          if (cached_at) return ExitIpLookup{answer, *cached_at, /*cached=*/true};
          return ExitIpLookup{answer, NOW};
        },
        [this] { ++on_writes; },
        [this] { ++refreshes; },
        [this] { return ipv6_check; },
        [this](std::uint64_t age) { ipv6_kicks.push_back(age); },
    };
  }
  bool ipv6_check = false;
  std::vector<std::uint64_t> ipv6_kicks;
};

TEST(CheckerCycle, VerifiedCycleWritesOnAndEndsTheFastRhythm) {
  FakeWorld w;
  w.state.pinned_exit_ip.set("203.0.113.7");
  w.state.sing_box_state = SingBoxState::Running;
  w.state.turning_on = true;
  w.state.turning_on_since = NOW - 3;
  w.answer = "203.0.113.7";
  // The wait is chosen after the result is in. This cycle starts inside the window, but the On
  // clears turning_on, so it already returns the slow 10000.
  const unsigned wait = run_checker_cycle(w.state, w.own, w.seams());
  EXPECT_EQ(w.asked_ages, (std::vector<std::uint64_t>{0}));  // cache bypassed while turning on
  EXPECT_EQ(w.state.display_state.load(), DisplayState::On);
  EXPECT_EQ(w.state.last_exit_ip.get(), "203.0.113.7");
  EXPECT_EQ(w.on_writes, 1);
  EXPECT_FALSE(w.state.turning_on.load());
  EXPECT_EQ(w.refreshes, 1);
  EXPECT_EQ(wait, 10000u);
}

TEST(CheckerCycle, UnverifiedOrOffCyclesWriteNothingAndKeepRhythm) {
  FakeWorld w;
  w.state.pinned_exit_ip.set("203.0.113.7");
  w.state.turning_on = true;
  w.state.turning_on_since = NOW - 10;
  w.answer = std::nullopt;
  // No connection is not a verdict on the tunnel: turning_on stays set and the fast wait of 1000
  // goes on.
  EXPECT_EQ(run_checker_cycle(w.state, w.own, w.seams()), 1000u);
  EXPECT_EQ(w.state.display_state.load(), DisplayState::Unverified);
  EXPECT_EQ(w.state.last_exit_ip.get(), "<no connectivity>");
  EXPECT_TRUE(w.state.turning_on.load());

  w.answer = "198.51.100.4";
  // With the flag cleared the next lookup accepts answers up to 25 seconds old and the slow wait
  // returns.
  w.state.turning_on = false;
  EXPECT_EQ(run_checker_cycle(w.state, w.own, w.seams()), 10000u);
  EXPECT_EQ(w.state.display_state.load(), DisplayState::Off);
  EXPECT_EQ(w.asked_ages, (std::vector<std::uint64_t>{0, 25}));
  EXPECT_EQ(w.on_writes, 0);
  EXPECT_EQ(w.refreshes, 2);
}

TEST(CheckerCycle, AnOffStaysOffUntilTheNextOnRequest) {
  FakeWorld w;
  w.state.pinned_exit_ip.set("203.0.113.7");
  w.state.sing_box_state = SingBoxState::Running;
  w.answer = "203.0.113.7";
  // The user turns the proxy off while the probe is on the wire.
  w.during_lookup = [&] { begin_off_request(w.state.off_request); };
  run_checker_cycle(w.state, w.own, w.seams());
  EXPECT_EQ(w.on_writes, 0);
  EXPECT_EQ(w.state.display_state.load(), DisplayState::On);  // the display still tells the truth

  // The stop failed and the tunnel stays verified: later cycles write nothing.
  w.during_lookup = [] {};
  // Repeated cycles show that the off request does not wear off with time; only an ON request
  // lifts it.
  for (int i = 0; i < 3; ++i) run_checker_cycle(w.state, w.own, w.seams());
  EXPECT_EQ(w.on_writes, 0);

  // An ON request during a lookup: that cycle's answer is too old to count.
  w.during_lookup = [&] { begin_on_request(w.state.off_request); };
  run_checker_cycle(w.state, w.own, w.seams());
  EXPECT_EQ(w.on_writes, 0);

  // The next whole cycle after the ON request writes again.
  w.during_lookup = [] {};
  run_checker_cycle(w.state, w.own, w.seams());
  EXPECT_EQ(w.on_writes, 1);
}

TEST(CheckerCycle, AfterATunnelChangeTheCacheIsPassedOverOnceAndOnlyAFreshAnswerCounts) {
  FakeWorld w;
  w.state.pinned_exit_ip.set("203.0.113.7");
  w.state.sing_box_state = SingBoxState::Running;
  w.answer = "203.0.113.7";
  // The first cycle asks with age 0 although nothing is turning on, and the second may use the
  // cache. Together with the two cycles after the mark this gives 0, 25, 0, 25.
  run_checker_cycle(w.state, w.own, w.seams());
  run_checker_cycle(w.state, w.own, w.seams());
  EXPECT_EQ(w.state.reading.fresh_kind("203.0.113.7"), ReadingKind::Pinned);
  // The mark makes the earlier reading count as None at once, before another cycle has run.
  w.state.reading.mark_tunnel_change();  // say sing-box restarted
  EXPECT_EQ(w.state.reading.fresh_kind("203.0.113.7"), ReadingKind::None);
  run_checker_cycle(w.state, w.own, w.seams());
  run_checker_cycle(w.state, w.own, w.seams());
  EXPECT_EQ(w.asked_ages, (std::vector<std::uint64_t>{0, 25, 0, 25}));
  EXPECT_EQ(w.state.reading.fresh_kind("203.0.113.7"), ReadingKind::Pinned);

  // The tunnel drops while the probe is on the wire: its answer says
  // nothing about the tunnel now, and the next cycle probes afresh.
  w.during_lookup = [&] { w.state.reading.mark_tunnel_change(); };
  // The cycles above have already written On, so the check below compares with this count and not
  // with 0.
  const int writes_before = w.on_writes;
  // Off is set by hand so that a stale answer wrongly accepted would show as On.
  w.state.display_state = DisplayState::Off;
  EXPECT_EQ(run_checker_cycle(w.state, w.own, w.seams()), 1000u) << "looks again soon";
  EXPECT_EQ(w.state.reading.fresh_kind("203.0.113.7"), ReadingKind::None);
  EXPECT_EQ(w.state.display_state.load(), DisplayState::Off) << "not green from a stale answer";
  EXPECT_EQ(w.on_writes, writes_before);
  w.during_lookup = [] {};
  // A different address makes the new reading distinguishable from the old one: Other can only
  // come from this last probe.
  w.answer = "198.51.100.4";
  run_checker_cycle(w.state, w.own, w.seams());
  EXPECT_EQ(w.asked_ages.back(), 0u);
  EXPECT_EQ(w.state.reading.fresh_kind("203.0.113.7"), ReadingKind::Other);
}

TEST(CheckerCycle, ALookupWhoseAnswersAllStraddledChangesTellsNothing) {
  FakeWorld w;
  w.state.pinned_exit_ip.set("203.0.113.7");
  // These values are planted so that the test can tell a cycle that leaves them alone from one
  // that clears or overwrites them.
  w.state.display_state = DisplayState::On;
  w.state.last_exit_ip.set("203.0.113.7");
  w.no_answer_counts = true;
  EXPECT_EQ(run_checker_cycle(w.state, w.own, w.seams()), 1000u) << "looks again soon";
  EXPECT_EQ(w.state.display_state.load(), DisplayState::On);
  EXPECT_EQ(w.state.last_exit_ip.get(), "203.0.113.7");
  EXPECT_EQ(w.state.reading.fresh_kind("203.0.113.7"), ReadingKind::None);
  // Nothing that is shown has changed, so no refresh is asked for.
  EXPECT_EQ(w.refreshes, 0);
}

TEST(CheckerCycle, OffRequestInProgressForTheWholeCycleBlocksTheWrite) {
  FakeWorld w;
  w.state.pinned_exit_ip.set("203.0.113.7");
  w.answer = "203.0.113.7";
  // The request is made before the cycle starts and no ON request follows, so even the pinned
  // address must not cause a write.
  begin_off_request(w.state.off_request);
  run_checker_cycle(w.state, w.own, w.seams());
  EXPECT_EQ(w.on_writes, 0);
}

// A cached pinned answer 20 s old, looked up after a re-check saw the raw
// IP 5 s ago, must not turn the tray green nor free the apps: the cycle
// shows the re-check's answer.
TEST(CheckerCycle, ACachedAnswerDoesNotOutrankANewerProbe) {
  FakeWorld w;
  w.state.pinned_exit_ip.set("203.0.113.7");
  w.state.sing_box_state = SingBoxState::Running;
  w.now_ms = 500'000;
  run_checker_cycle(w.state, w.own, w.seams());  // the first cycle of the epoch
  w.now_ms = 600'000;
  w.state.reading.offer(w.state.reading.begin_probe(w.now_ms - 5000), std::string("198.51.100.4"));
  w.answer = "203.0.113.7";
  w.cached_at = NOW - 20;
  run_checker_cycle(w.state, w.own, w.seams());
  EXPECT_EQ(w.state.reading.fresh_kind("203.0.113.7"), ReadingKind::Other);
  EXPECT_EQ(w.state.display_state.load(), DisplayState::Off);
  EXPECT_EQ(w.state.last_exit_ip.get(), "198.51.100.4");
  EXPECT_EQ(w.on_writes, 0);
  // The same entry probed after the re-check counts.
  w.cached_at = NOW - 2;
  run_checker_cycle(w.state, w.own, w.seams());
  EXPECT_EQ(w.state.reading.fresh_kind("203.0.113.7"), ReadingKind::Pinned);
  EXPECT_EQ(w.on_writes, 1);
}

// The cache mostly holds the checker's own last answer: met again at the
// next cycles, it ranks no later than the reading it made, and the cycles
// go on at their rhythm, showing it and writing "on" each time.
TEST(CheckerCycle, ItsOwnAnswerMetAgainInTheCacheKeepsTheRhythm) {
  FakeWorld w;
  w.state.pinned_exit_ip.set("203.0.113.7");
  w.state.sing_box_state = SingBoxState::Running;
  w.answer = "203.0.113.7";
  EXPECT_EQ(run_checker_cycle(w.state, w.own, w.seams()), 10000u);  // probed past the cache
  w.cached_at = NOW;
  for (int cycle = 0; cycle < 2; ++cycle) {
    w.now_ms += 10000;
    w.now_unix += 10;
    EXPECT_EQ(run_checker_cycle(w.state, w.own, w.seams()), 10000u) << cycle;
  }
  EXPECT_EQ(w.on_writes, 3);
  EXPECT_EQ(w.refreshes, 3);
  EXPECT_EQ(w.state.display_state.load(), DisplayState::On);
}

// The IPv6 feed asked beside every lookup with the same age, and an IPv6
// bypass read since the last change keeps the display from On (no "on"
// written, the ON request still waiting); its end brings On back.
TEST(CheckerCycle, AnIpv6BypassKeepsTheDisplayFromOn) {
  FakeWorld w;
  w.ipv6_check = true;
  w.state.pinned_exit_ip.set("203.0.113.7");
  w.state.sing_box_state = SingBoxState::Running;
  w.state.turning_on = true;
  w.state.turning_on_since = NOW - 3;
  w.answer = "203.0.113.7";
  const auto lookup_v6 = [](std::optional<std::string> ip) {
    return [ip](std::uint64_t) { return std::optional<ExitIpLookup>(ExitIpLookup{ip, NOW, false}); };
  };
  w.state.reading_v6.set_checking(true);  // as an earlier cycle left it
  EXPECT_TRUE(run_ipv6_cycle(w.state, lookup_v6("2001:db8::5"), 0)) << "a bypass came";
  run_checker_cycle(w.state, w.own, w.seams());
  EXPECT_EQ(w.ipv6_kicks, w.asked_ages);
  EXPECT_EQ(w.state.display_state.load(), DisplayState::Off);
  EXPECT_EQ(w.on_writes, 0);
  EXPECT_TRUE(w.state.turning_on.load()) << "the ON does not verify";
  EXPECT_FALSE(run_ipv6_cycle(w.state, lookup_v6("2001:db8::5"), 25)) << "no change";
  EXPECT_TRUE(run_ipv6_cycle(w.state, lookup_v6(std::nullopt), 25)) << "the bypass ended";
  run_checker_cycle(w.state, w.own, w.seams());
  EXPECT_EQ(w.state.display_state.load(), DisplayState::On);
  EXPECT_EQ(w.on_writes, 1);
}

TEST(CheckerCycle, Ipv6ReadingsCountOnlyInTheirTunnelEpoch) {
  FakeWorld w;
  w.ipv6_check = true;
  w.state.pinned_exit_ipv6.set("2001:db8::5");
  run_checker_cycle(w.state, w.own, w.seams());  // takes up the setting
  EXPECT_EQ(ipv6_kind(w.state), Ipv6Kind::None);
  run_ipv6_cycle(w.state, [](std::uint64_t) {
    return std::optional<ExitIpLookup>(ExitIpLookup{std::string("2001:DB8::5"), NOW});
  }, 0);
  EXPECT_EQ(ipv6_kind(w.state), Ipv6Kind::Pinned) << "by value";
  // A lookup during which the tunnel changed tells nothing.
  EXPECT_FALSE(run_ipv6_cycle(w.state, [&](std::uint64_t) {
    w.state.reading.mark_tunnel_change();
    return std::optional<ExitIpLookup>(ExitIpLookup{std::string("2001:db8::9"), NOW});
  }, 0));
  EXPECT_EQ(ipv6_kind(w.state), Ipv6Kind::None);
  EXPECT_EQ(ipv6_bypass_address(w.state), "");
  // Switched off, the side reads as clean.
  w.ipv6_check = false;
  run_checker_cycle(w.state, w.own, w.seams());
  EXPECT_EQ(ipv6_kind(w.state), Ipv6Kind::NoPath);
  EXPECT_TRUE(w.ipv6_kicks.size() == 1) << "no lookup asked while off";
}

}  // namespace
}  // namespace qw
