/*
 * Checks IPv6 addresses from text to decision: which spellings are valid, which sixteen bytes they
 * stand for, when two spellings mean the same address, and what an observed address means beside a
 * pinned one. Comparison and verdict work on values, so letter case and shortened zeros do not
 * matter. A refused or empty text equals nothing, not even itself.
 */
#include "core/support/ipv6.hpp"

#include <gtest/gtest.h>

#include "core/domain/ipv6_exit.hpp"

namespace {

struct Ipv6Case {
  const char* text;
  bool valid;
};

TEST(Ipv6, AcceptsAndRejectsByTable) {
  const Ipv6Case cases[] = {
      {"2001:db8::1", true},
      {" 2001:db8::1\r\n", true},             // trimmed as the IPv4 check trims
      {"2001:0db8:0000:0000:0000:0000:0000:0001", true},
      {"2001:DB8::A", true},                  // either case
      {"::", true},
      {"::1", true},
      {"1::", true},
      {"1:2:3:4:5:6:7:8", true},
      {"1:2:3:4:5:6:7::", true},              // "::" for the one last group
      {"::ffff:192.0.2.1", true},             // embedded dotted quad
      {"64:ff9b::192.0.2.33", true},
      {"1:2:3:4:5:6:1.2.3.4", true},
      {"", false},
      {"2001:db8::1%eth0", false},            // zone ids are refused
      {"fe80::1%12", false},
      {"[2001:db8::1]", false},
      {"2001:db8::/32", false},
      {"1:2:3:4:5:6:7:8:9", false},
      {"1:2:3:4:5:6:7", false},
      {"1:2:3:4:5:6:7:8::", false},           // "::" for no group at all
      {"::1:2:3:4:5:6:7:8", false},
      {"1::2::3", false},
      {":::", false},
      {":1::2", false},
      {"1::2:", false},
      {"1:", false},
      {"12345::1", false},                    // five hex digits
      {"g::1", false},
      {"::ffff:192.0.2.01", false},           // a leading zero in the quad
      {"::ffff:192.0.2", false},
      {"::ffff:192.0.2.256", false},
      {"::192.0.2.1:1", false},               // the quad only at the end
      {"1:2:3:4:5:6:7:1.2.3.4", false},       // 144 bits
      {"192.0.2.1", false},                   // IPv4 is not IPv6
      {"2001:db8::1 comment", false},
      {"2001:db8 ::1", false},
      {"+2001:db8::1", false},
  };
  // A dotted quad takes the place of two groups. Six groups and a quad make 96 + 32 = 128 bits and
  // pass; seven make 112 + 32 = 144 and fail.
  for (const auto& c : cases) {
    EXPECT_EQ(qw::is_valid_ipv6(c.text), c.valid) << "case: [" << c.text << "]";
  }
}

TEST(Ipv6, ParsesToTheSixteenBytes) {
  const auto bytes = qw::parse_ipv6("2001:db8:a::ffff:192.0.2.1");
  // Stops the test if the address was refused, since the result is dereferenced below.
  ASSERT_TRUE(bytes);
  // Three groups before the gap give 6 bytes, ffff gives 2 and the quad 4, so the double colon
  // stands for the 4 zero bytes that complete the sixteen.
  const qw::Ipv6Bytes want = {0x20, 0x01, 0x0d, 0xb8, 0x00, 0x0a, 0, 0, 0, 0, 0xff, 0xff, 192, 0, 2, 1};
  EXPECT_EQ(*bytes, want);
}

struct SameCase {
  const char* a;
  const char* b;
  bool same;
};

TEST(Ipv6, ComparesByValueNotSpelling) {
  const SameCase cases[] = {
      {"2001:db8::1", "2001:0DB8:0:0:0:0:0:1", true},
      {"2001:db8::1", "2001:db8:0::0:1", true},
      {"::ffff:192.0.2.1", "::ffff:c000:201", true},
      {"2001:db8::1", "2001:db8::2", false},
      {"2001:db8::1", "2001:db8:1::", false},
      {"2001:db8::1", "2001:db8::1%1", false},  // a refused spelling is never the same
      {"", "", false},                          // nothing pinned matches nothing
      {"2001:db8::1", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qw::same_ipv6(c.a, c.b), c.same) << c.a << " vs " << c.b;
  }
}

TEST(Ipv6, VerdictAgainstThePin) {
  using qw::Ipv6Verdict;
  const struct {
    const char* pin;
    // Empty when no address was seen, which gives NoPath with or without a pin.
    std::optional<std::string> ip;
    Ipv6Verdict verdict;
  } rows[] = {
      {"", std::nullopt, Ipv6Verdict::NoPath},
      {"2001:db8::1", std::nullopt, Ipv6Verdict::NoPath},
      {"", "2001:db8::1", Ipv6Verdict::Bypass},
      {"2001:db8::1", "2001:DB8:0::1", Ipv6Verdict::Pinned},
      {"2001:db8::1", "2001:db8::2", Ipv6Verdict::Bypass},
  };
  // Without a pin there is nothing an address could match, so one that was seen is a Bypass. With
  // a pin it is Pinned only if both have the same value, as in the row whose spelling differs.
  for (const auto& row : rows) {
    EXPECT_EQ(qw::ipv6_verdict(row.pin, row.ip), row.verdict) << row.pin;
  }
}

}  // namespace
