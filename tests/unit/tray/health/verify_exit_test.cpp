// The verification an auto-enable and a tuning run wait for, on a fake
// clock: the IPv4 exit must be the pinned one and the IPv6 side clean.
#include "tray/health/verify_exit.hpp"

#include <gtest/gtest.h>

namespace qw {
namespace {

constexpr const char* PINNED = "198.51.100.7";

struct FakeRun {
  std::uint64_t now = 5000;
  int probes = 0;
  int ipv6_looks = 0;
  int clean_after_looks = -1;  // -1: never clean
  ReadingRecord reading;

  VerifySeams seams(bool with_ipv6) {
    VerifySeams s{
        [this] { return now; },
        [this](unsigned ms) { now += ms; },
        [this](unsigned) {
          ++probes;
          return std::optional<std::string>(PINNED);
        },
        {},
    };
    if (with_ipv6) {
      s.ipv6_clean = [this] { return clean_after_looks >= 0 && ++ipv6_looks > clean_after_looks; };
    }
    return s;
  }
};

TEST(VerifyExit, WaitsForTheIpv6SideWithoutProbingAgain) {
  FakeRun run;
  run.clean_after_looks = 30;  // three seconds after the IPv4 answer
  EXPECT_TRUE(verify_exit_ip(run.reading, PINNED, run.seams(true)));
  EXPECT_EQ(run.probes, 1);
  EXPECT_EQ(run.ipv6_looks, 31);
}

TEST(VerifyExit, AnIpv6SideThatNeverReadsCleanFailsWithinTheMinute) {
  FakeRun run;
  const std::uint64_t start = run.now;
  EXPECT_FALSE(verify_exit_ip(run.reading, PINNED, run.seams(true)));
  EXPECT_LE(run.now - start, VERIFY_WINDOW_MS + VERIFY_IPV6_LOOK_MS);
  EXPECT_EQ(run.probes, 1);
}

TEST(VerifyExit, ATunnelChangeWhileWaitingVoidsTheIpv4Answer) {
  FakeRun run;
  VerifySeams seams = run.seams(true);
  int looks = 0;
  seams.ipv6_clean = [&] {
    if (++looks == 5) run.reading.mark_tunnel_change();
    return looks > 20;
  };
  EXPECT_TRUE(verify_exit_ip(run.reading, PINNED, seams));
  EXPECT_EQ(run.probes, 2) << "probed again after the change";
}

TEST(VerifyExit, WithoutAnIpv6ConditionThePinnedAnswerIsEnough) {
  FakeRun run;
  EXPECT_TRUE(verify_exit_ip(run.reading, PINNED, run.seams(false)));
  EXPECT_EQ(run.probes, 1);
}

}  // namespace
}  // namespace qw
