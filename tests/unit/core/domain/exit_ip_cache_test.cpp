#include "core/domain/exit_ip_cache.hpp"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t NOW = 1'800'000'000;

struct CacheCase {
  const char* name;
  std::string text;
  std::uint64_t max_age;
  bool hit;
  std::optional<std::string> ip;
};

TEST(CacheLine, FreshnessAndContentRules) {
  const CacheCase cases[] = {
      {"fresh address", "1799999990 198.51.100.4", 25, true, "198.51.100.4"},
      {"fresh failure", "1799999990 -", 25, true, std::nullopt},
      {"exactly max age", "1799999975 -", 25, false, std::nullopt},
      {"one second under", "1799999976 1.2.3.4", 25, true, "1.2.3.4"},
      {"future time", "1800000005 1.2.3.4", 25, false, std::nullopt},
      {"max age zero", std::to_string(NOW) + " 1.2.3.4", 0, false, std::nullopt},
      {"non-address field", "1799999990 n/a", 25, false, std::nullopt},
      {"missing field", "1799999990", 25, false, std::nullopt},
      {"empty", "", 25, false, std::nullopt},
      {"not a number", "abc 1.2.3.4", 25, false, std::nullopt},
      {"explicit plus", "+1799999990 1.2.3.4", 25, true, "1.2.3.4"},
      {"any white space", "\n 1799999990\t\t1.2.3.4 \r\n", 25, true, "1.2.3.4"},
      {"trailing fields ignored", "1799999990 1.2.3.4 whatever else", 25, true, "1.2.3.4"},
      {"negative time is ancient", "-5 1.2.3.4", 25, false, std::nullopt},
      {"overflowing time", "99999999999999999999 1.2.3.4", 25, false, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto hit = qw::read_cache_line(c.text, NOW, c.max_age);
    ASSERT_EQ(hit.has_value(), c.hit) << "case: " << c.name;
    if (hit) EXPECT_EQ(hit->ip, c.ip) << "case: " << c.name;
  }
}

// The IPv6 cache beside it: the same line, with an IPv6 address, and each
// file takes only its own family.
TEST(CacheLine, EachFamilyReadsOnlyItsOwnAddresses) {
  const struct {
    const char* text;
    qw::IpFamily family;
    bool hit;
    std::optional<std::string> ip;
  } cases[] = {
      {"1799999990 2001:db8::7", qw::IpFamily::V6, true, "2001:db8::7"},
      {"1799999990 -", qw::IpFamily::V6, true, std::nullopt},
      {"1799999975 2001:db8::7", qw::IpFamily::V6, false, std::nullopt},
      {"1799999990 198.51.100.4", qw::IpFamily::V6, false, std::nullopt},
      {"1799999990 2001:db8::7", qw::IpFamily::V4, false, std::nullopt},
      {"1799999990 fe80::1%2", qw::IpFamily::V6, false, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto hit = qw::read_cache_entry(c.text, NOW, 25, c.family);
    ASSERT_EQ(hit.has_value(), c.hit) << "case: " << c.text;
    if (hit) EXPECT_EQ(hit->ip, c.ip) << "case: " << c.text;
  }
  const auto round_trip = qw::read_cache_entry(
      qw::format_cache_line(NOW, std::string("2001:db8::7")), NOW, 25, qw::IpFamily::V6);
  ASSERT_TRUE(round_trip);
  EXPECT_EQ(round_trip->ip, std::optional<std::string>("2001:db8::7"));
}

TEST(CacheLine, FormatsBothOutcomes) {
  EXPECT_EQ(qw::format_cache_line(NOW, std::string("1.2.3.4")), "1800000000 1.2.3.4");
  EXPECT_EQ(qw::format_cache_line(NOW, std::nullopt), "1800000000 -");
  const auto round_trip = qw::read_cache_line(qw::format_cache_line(NOW, std::nullopt), NOW, 25);
  ASSERT_TRUE(round_trip.has_value());
  EXPECT_FALSE(round_trip->ip.has_value());
}

}  // namespace

namespace qw {
namespace {

TEST(ExitIpCacheEntry, CarriesTheSecondItWasWritten) {
  const auto hit = read_cache_entry("1700000000 198.51.100.7", 1700000010, 25);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->written, 1700000000);
  EXPECT_EQ(hit->ip, std::optional<std::string>("198.51.100.7"));
  const auto failure = read_cache_entry("1700000000 -", 1700000001, 25);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->written, 1700000000);
  EXPECT_FALSE(failure->ip);
  EXPECT_FALSE(read_cache_entry("1700000000 198.51.100.7", 1700000025, 25)) << "too old";
}

TEST(TunnelChangeMark, ACountOrZero) {
  EXPECT_EQ(parse_change_mark("17"), 17u);
  EXPECT_EQ(parse_change_mark(" 17\r\n"), 17u);
  EXPECT_EQ(parse_change_mark(""), 0u);
  EXPECT_EQ(parse_change_mark("x"), 0u);
  EXPECT_EQ(parse_change_mark("-3"), 0u);
  EXPECT_EQ(parse_change_mark("99999999999999999999"), 0u);
}

TEST(TunnelChangeMark, NextNeverGoesBack) {
  // Past the clock's floor it counts on; a lost mark restarts at the floor,
  // above every mark of earlier seconds.
  EXPECT_EQ(next_change_mark(0, 1000), 1000000u);
  EXPECT_EQ(next_change_mark(17, 1000), 1000000u);
  EXPECT_EQ(next_change_mark(1000000, 1000), 1000001u);
  EXPECT_EQ(next_change_mark(1000999, 1000), 1001000u);
  EXPECT_EQ(next_change_mark(5000000, 1000), 5000001u);  // the clock went back
  EXPECT_EQ(next_change_mark(0, 0), 1u);
  EXPECT_EQ(next_change_mark(0, -5), 1u);
  EXPECT_EQ(next_change_mark(UINT64_MAX, 1000), 1000000u);
}

TEST(TunnelChangeMark, NextAlwaysReadsBackAndDiffers) {
  // A mark at the top of what the reader takes (a file written by hand):
  // one more would read back as 0, the mark of no change at all.
  constexpr std::uint64_t top = INT64_MAX;
  for (const std::uint64_t previous : {top - 1, top, top + 1, std::uint64_t{UINT64_MAX}}) {
    for (const std::int64_t now : {std::int64_t{1000}, std::int64_t{INT64_MAX}}) {
      const std::uint64_t next = next_change_mark(previous, now);
      EXPECT_NE(next, previous) << previous << " at " << now;
      EXPECT_EQ(parse_change_mark(std::to_string(next)), next) << previous << " at " << now;
    }
  }
  EXPECT_EQ(next_change_mark(top - 1, 1000), top);
  EXPECT_EQ(next_change_mark(top, 1000), 1000000u);
}

}  // namespace
}  // namespace qw
