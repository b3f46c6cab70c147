/*
 * Drives the watcher's poll cycle against a scripted world and checks which banner state it posts,
 * which text it stores and which questions it asks on the way. Loop ties the shared state, the
 * script and the loop state together; each cycle takes one lookup from the queue through the
 * seams, judges it and posts the result back into the script's records. Posted states appear as
 * numbers: 0 hidden, 1 red for a leak, 2 amber for a warning. The tests at the end cover two
 * helpers for the pause between cycles: how long one slice of waiting lasts, and when a listed
 * tunnel counts as gone.
 */
#include "watcher/poll_cycle.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "watcher/watcher_constants.hpp"

namespace {

using qw::BannerState;

constexpr const char* PINNED = "203.0.113.7";
constexpr const char* RAW = "198.51.100.4";

// A scripted world: lookups come from a queue, the rest are flags, and every
// question asked and every post is recorded.
struct FakeWorld {
  std::deque<std::optional<std::string>> lookups;
  // The lookup seam adds one before use, so the first probe carries 1'700'000'001. A changed
  // second is what marks a new probe; the same second marks a cached answer read again.
  std::int64_t probe_second = 1'700'000'000;
  bool repeat_next = false;    // the next lookup reads the last entry again
  bool uncounted_next = false;  // the next lookup's answers all straddled changes
  bool proxy_off = false;
  bool tunnel = false;
  bool banner = true;
  int proxy_asked = 0;
  int tunnel_asked = 0;
  std::vector<std::uint8_t> posted;
  // The banner state found in the shared data at the moment of each post. It must equal the posted
  // state, so that whoever receives the post can read the matching state at once.
  std::vector<std::uint8_t> stored_at_post;
  // Must be set before the first post, because the post seam reads through it; the Loop
  // constructor does so.
  qw::WatcherShared* shared = nullptr;
  std::optional<qw::Ipv6Reading> ipv6;  // the IPv6 feed's last reading
  std::vector<std::string> calls;       // "kick", "kick fresh", "lookup" in order

  // The seams capture this object by pointer, so flags changed between cycles take effect at once,
  // and the object must outlive the seams.
  qw::PollSeams seams() {
    return {
        [this](bool) -> std::optional<qw::ExitIpLookup> {
          calls.push_back("lookup");
          auto ip = lookups.front();
          lookups.pop_front();
          // A fresh probe each time, unless the script repeats an entry.
          const std::int64_t at = repeat_next ? probe_second : ++probe_second;
          repeat_next = false;
          // There are two kinds of nothing here: an empty outer optional is a lookup with no
          // answer that counts, while an ExitIpLookup holding an empty ip is a probe that failed.
          // The queue entry is popped in both cases, which lets Loop::run come to its end.
          if (uncounted_next) {
            uncounted_next = false;
            return std::nullopt;
          }
          return qw::ExitIpLookup{ip, at};
        },
        [this] { return ++proxy_asked, proxy_off; },
        [this] { return ++tunnel_asked, tunnel; },
        [this] { return banner; },
        [this](qw::BannerState state) {
          posted.push_back(static_cast<std::uint8_t>(state));
          stored_at_post.push_back(static_cast<std::uint8_t>(qw::banner_state_of(*shared)));
        },
        [this](bool fresh) { calls.push_back(fresh ? "kick fresh" : "kick"); },
        [this] { return ipv6; },
    };
  }
};

// World keeps a pointer to the shared member beside it, so a copied Loop would still look at the
// shared state of the first one.
struct Loop {
  qw::WatcherShared shared;
  FakeWorld world;
  qw::PollLoopState state;

  // The pins must be set before start_poll_loop, which takes its copy of the pinned IP there; a
  // pin set later would not reach the cycles.
  explicit Loop(const char* pin6 = "") {
    qw::set_pinned_ip(shared, PINNED);
    qw::set_pinned_ipv6(shared, pin6);
    world.shared = &shared;
    state = qw::start_poll_loop(shared);
  }
  // Runs one cycle for each entry. State, records and flags carry over between calls, so a test
  // can run, change a flag and run again.
  void run(std::vector<std::optional<std::string>> lookups) {
    for (auto& ip : lookups) world.lookups.push_back(std::move(ip));
    const auto seams = world.seams();
    while (!world.lookups.empty()) qw::run_poll_cycle(state, shared, seams);
  }
  // Judges again without taking a lookup from the queue.
  void rejudge() { qw::rejudge_poll_cycle(state, shared, world.seams()); }
};

const std::optional<std::string> NONE;

// One expected state for each lookup. Failures count only in a row: with NONE, NONE, PINNED, NONE
// the count goes 1, 2, 0, 1, and only the second cycle reaches the two needed for amber, giving 0,
// 2, 0, 0.
struct SequenceCase {
  const char* name;
  std::vector<std::optional<std::string>> lookups;
  std::vector<std::uint8_t> states;
};

TEST(PollCycle, StatesOverSequencesOfLookups) {
  const SequenceCase cases[] = {
      {"healthy", {PINNED, PINNED}, {0, 0}},
      {"one failure is noise", {PINNED, NONE, PINNED, NONE, PINNED}, {0, 0, 0, 0, 0}},
      {"two failures in a row warn", {NONE, NONE}, {0, 2}},
      {"the counter keeps growing", {NONE, NONE, NONE, NONE}, {0, 2, 2, 2}},
      {"an address resets the counter", {NONE, NONE, PINNED, NONE}, {0, 2, 0, 0}},
      {"a wrong address resets it too", {NONE, RAW, NONE}, {0, 1, 0}},
      {"a wrong address is red at once", {RAW}, {1}},
      {"no normalisation", {"203.0.113.007"}, {1}},
  };
  for (const auto& c : cases) {
    Loop loop;
    loop.run(c.lookups);
    EXPECT_EQ(loop.world.posted, c.states) << c.name;
    EXPECT_EQ(loop.world.stored_at_post, c.states) << c.name << ": state stored before post";
  }
}

// The cache keeps a failed probe for 25 s and the watcher looks every 15 s:
// the second look reads the same entry, which is no second failure.
TEST(PollCycle, OneFailedProbeReadTwiceFromTheCacheCountsOnce) {
  Loop loop;
  loop.run({NONE});
  // The second lookup returns the same second as the first, so the cycle neither counts nor posts.
  // The third carries a new second, brings the count to 2 and posts amber.
  loop.world.repeat_next = true;
  loop.run({NONE});
  EXPECT_EQ(loop.world.posted, (std::vector<std::uint8_t>{0})) << "the repeat changes nothing";
  loop.run({NONE});
  EXPECT_EQ(loop.world.posted, (std::vector<std::uint8_t>{0, 2})) << "a second probe failing warns";
}

TEST(PollCycle, ALookupWithNoAnswerThatCountsChangesNothing) {
  Loop loop;
  loop.run({RAW});
  // The queued PINNED would have cleared the banner had it counted; instead nothing is posted and
  // the stored Leak stays.
  loop.world.uncounted_next = true;
  loop.run({PINNED});
  EXPECT_EQ(loop.world.posted, (std::vector<std::uint8_t>{1}));
  EXPECT_EQ(qw::banner_state_of(loop.shared), BannerState::Leak);
}

TEST(PollCycle, NoConnectivityNamesTheTunnelProcess) {
  for (const bool tunnel : {true, false}) {
    Loop loop;
    loop.world.tunnel = tunnel;
    loop.run({NONE, NONE});
    EXPECT_EQ(qw::banner_text_of(loop.shared), qw::no_connectivity_text(tunnel));
    EXPECT_EQ(loop.world.tunnel_asked, 1) << "not asked on the first, silent failure";
    EXPECT_EQ(loop.world.proxy_asked, 0);
  }
}

TEST(PollCycle, WrongAddressWhileProxyOffIsAmberWithoutProcessCheck) {
  Loop loop;
  // The amber text needs just the two addresses, so the tunnel process is not looked up.
  loop.world.proxy_off = true;
  loop.run({RAW});
  EXPECT_EQ(loop.world.posted, std::vector<std::uint8_t>{2});
  EXPECT_EQ(qw::banner_text_of(loop.shared), qw::proxy_off_text(RAW, PINNED));
  EXPECT_EQ(loop.world.tunnel_asked, 0);
}

TEST(PollCycle, WrongAddressWithProxyOnIsRedAndNamesTheTunnelProcess) {
  for (const bool tunnel : {true, false}) {
    Loop loop;
    loop.world.tunnel = tunnel;
    loop.run({RAW});
    EXPECT_EQ(loop.world.posted, std::vector<std::uint8_t>{1});
    EXPECT_EQ(qw::banner_text_of(loop.shared), qw::tunnel_bypassed_text(RAW, PINNED, tunnel));
  }
}

TEST(PollCycle, HealthyCycleAsksNothingElse) {
  Loop loop;
  loop.run({PINNED});
  EXPECT_EQ(loop.world.proxy_asked, 0);
  EXPECT_EQ(loop.world.tunnel_asked, 0);
}

TEST(PollCycle, HiddenCyclesLeaveTheTextsAsTheyWere) {
  Loop loop;
  // The cycles for PINNED and for the single failure both end hidden and write no text, so the
  // text of the wrong address is still there afterwards.
  loop.run({RAW, PINNED, NONE});
  EXPECT_EQ(loop.world.posted, (std::vector<std::uint8_t>{1, 0, 0}));
  EXPECT_EQ(qw::banner_text_of(loop.shared), qw::tunnel_bypassed_text(RAW, PINNED, false));
}

TEST(PollCycle, BannerSettingOffPostsHiddenButKeepsTextsCurrent) {
  Loop loop;
  loop.world.banner = false;
  // With the banner switched off each state is stored and posted as 0, yet the second failure in a
  // row still replaces the leak text with the one for no connectivity.
  loop.run({RAW, NONE, NONE});
  EXPECT_EQ(loop.world.posted, (std::vector<std::uint8_t>{0, 0, 0}));
  EXPECT_EQ(qw::banner_state_of(loop.shared), qw::BannerState::Hidden);
  EXPECT_EQ(qw::banner_text_of(loop.shared), qw::no_connectivity_text(false));
}

TEST(PollCycle, UsesThePinnedIpCopiedAtStart) {
  Loop loop;
  // Changes the shared pin after the loop has started. If cycles read it afresh, PINNED would now
  // be a wrong address and post 1.
  qw::set_pinned_ip(loop.shared, RAW);
  loop.run({PINNED});
  EXPECT_EQ(loop.world.posted, std::vector<std::uint8_t>{0});
}

constexpr const char* V6 = "2001:db8::5";

// Both readings together: a wrong IPv4 exit first, then an IPv6 bypass,
// which is red (amber while the proxy is switched off) and outranks no
// connectivity; the IPv6 pin is compared by value.
TEST(PollCycle, ClassifiesWithBothReadings) {
  const struct {
    const char* name;
    std::optional<std::string> ip;
    // Nullopt means the feed has read nothing so far; an empty Ipv6Reading means it has read and
    // found no IPv6 path. Neither raises the banner.
    std::optional<qw::Ipv6Reading> ipv6;
    const char* pin6;
    bool proxy_off;
    std::uint8_t state;
    std::optional<qw::BannerText> text;
  } rows[] = {
      {"IPv6 not read yet", PINNED, std::nullopt, "", false, 0, std::nullopt},
      {"no IPv6 path", PINNED, qw::Ipv6Reading{}, "", false, 0, std::nullopt},
      {"IPv6 with nothing pinned", PINNED, qw::Ipv6Reading{V6}, "", false, 1,
       qw::ipv6_bypass_text(V6, "")},
      {"the pinned IPv6 in another spelling", PINNED, qw::Ipv6Reading{"2001:DB8:0::5"},
       "2001:db8::5", false, 0, std::nullopt},
      {"another IPv6 than the pinned one", PINNED, qw::Ipv6Reading{V6}, "2001:db8::6", false, 1,
       qw::ipv6_bypass_text(V6, "2001:db8::6")},
      {"a wrong IPv4 exit comes first", RAW, qw::Ipv6Reading{V6}, "", false, 1,
       qw::tunnel_bypassed_text(RAW, PINNED, false)},
      {"proxy switched off: amber", PINNED, qw::Ipv6Reading{V6}, "", true, 2,
       qw::proxy_off_text(V6, PINNED)},
      {"a bypass outranks no connectivity", NONE, qw::Ipv6Reading{V6}, "", false, 1,
       qw::ipv6_bypass_text(V6, "")},
  };
  for (const auto& row : rows) {
    Loop loop(row.pin6);
    loop.world.ipv6 = row.ipv6;
    loop.world.proxy_off = row.proxy_off;
    // One lookup is enough for each row: in the NONE row a single failure alone would stay hidden,
    // so the red state comes from the IPv6 reading.
    loop.run({row.ip});
    EXPECT_EQ(loop.world.posted, std::vector<std::uint8_t>{row.state}) << row.name;
    // Rows that end hidden carry no text, since a hidden cycle does not write one.
    if (row.text) EXPECT_EQ(qw::banner_text_of(loop.shared), *row.text) << row.name;
  }
}

TEST(PollCycle, KicksTheIpv6LookupBeforeItsOwn) {
  Loop loop;
  const auto seams = loop.world.seams();
  loop.world.lookups = {PINNED, PINNED};
  qw::run_poll_cycle(loop.state, loop.shared, seams);
  qw::run_poll_cycle(loop.state, loop.shared, seams, /*fresh=*/true);
  EXPECT_EQ(loop.world.calls,
            (std::vector<std::string>{"kick", "lookup", "kick fresh", "lookup"}));
}

// A new IPv6 reading between cycles is judged at once with the last IPv4
// answer, and counts no failure of its own.
TEST(PollCycle, ANewIpv6ReadingIsJudgedWithTheLastAnswer) {
  Loop loop;
  loop.rejudge();
  EXPECT_TRUE(loop.world.posted.empty()) << "nothing before the first cycle";
  loop.run({PINNED});
  loop.world.ipv6 = qw::Ipv6Reading{V6};
  loop.rejudge();
  loop.world.ipv6 = qw::Ipv6Reading{};
  loop.rejudge();
  EXPECT_EQ(loop.world.posted, (std::vector<std::uint8_t>{0, 1, 0}));

  Loop failing;
  // One counted failure, then two judgements of that same answer. Were they counted, the second
  // post would already be 2; instead all four posts, the healthy cycle's included, are 0.
  failing.run({NONE});
  failing.rejudge();
  failing.rejudge();
  failing.run({PINNED});
  EXPECT_EQ(failing.world.posted, (std::vector<std::uint8_t>{0, 0, 0, 0}))
      << "judging again is no second failure";
}

}  // namespace

namespace {

TEST(PollPause, SlicesShortWhileItCannotWaitOnWhatItWaitsFor) {
  // Either flag in its bad position, unwaitable set or watched unset, cuts the slice to
  // FAST_POLL_MS, but never beyond what remains: 300 ms left gives 300. Fields a row leaves out
  // are false.
  struct Row {
    const char* name;
    std::uint32_t remaining;
    bool unwaitable = false;
    bool watched = false;
    std::uint32_t slice;
  } rows[] = {
      {.name = "every tunnel waited on, the mark watched: the whole rest", .remaining = 15000,
       .watched = true, .slice = 15000},
      {.name = "a listed tunnel it may not open", .remaining = 15000, .unwaitable = true,
       .watched = true, .slice = qw::FAST_POLL_MS},
      {.name = "the mark not watched", .remaining = 15000, .slice = qw::FAST_POLL_MS},
      {.name = "both", .remaining = 15000, .unwaitable = true, .slice = qw::FAST_POLL_MS},
      {.name = "less left than a slice", .remaining = 300, .unwaitable = true, .watched = true,
       .slice = 300},
      {.name = "nothing left", .remaining = 0, .unwaitable = true, .slice = 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(qw::pause_slice_ms(row.remaining, row.unwaitable, row.watched), row.slice) << row.name;
  }
}

TEST(PollPause, ADeniedTunnelEndsWhenTheListLosesIt) {
  struct Row {
    const char* name;
    // Asks whether some entry of before is missing from now. New entries do not matter, so {4120}
    // against {5000} is gone, and an empty before can lose nothing.
    std::vector<std::uint32_t> before, now;
    bool gone;
  } rows[] = {
      {"still listed", {4120}, {4120}, false},
      {"gone", {4120}, {}, true},
      {"gone while another started", {4120}, {5000}, true},
      {"one of two gone", {4120, 77}, {77}, true},
      {"none was denied", {}, {4120}, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(qw::listed_tunnel_gone(row.before, row.now), row.gone) << row.name;
  }
}

}  // namespace
