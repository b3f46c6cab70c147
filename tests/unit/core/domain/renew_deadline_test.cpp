/*
 * Feeds date texts to the deadline parser and compares the result with Unix seconds at midnight
 * UTC, or with nothing where the text is refused. One table covers spelling, field ranges and
 * dates before 1970, the other the far end of the 64-bit range. Every row stands alone, and a
 * failing one prints its text in brackets so that blanks show.
 */
#include "core/domain/renew_deadline.hpp"

#include <gtest/gtest.h>

namespace {

struct DeadlineCase {
  const char* text;
  // Empty means refused, which has to stay distinct from 0, the valid result for 1970-01-01.
  std::optional<std::int64_t> seconds;
};

TEST(RenewDeadline, ParsesByTable) {
  const DeadlineCase cases[] = {
      {"2026-7-4", 1783123200},
      {"2026-07-04", 1783123200},
      {" 2026-07-04\r\n", 1783123200},
      {"2026-07-04-extra", 1783123200},
      {"+2026-+07-+04", 1783123200},
      {"1970-01-01", 0},
      {"1969-12-31", -86400},
      {"2000-02-29", 951782400},
      {"2025-02-31", 1740960000},  // the same instant as 2025-03-03
      {"2025-03-03", 1740960000},
      {"2026-13-01", std::nullopt},
      {"2026-07", std::nullopt},
      {"-2026-07-04", std::nullopt},
      {"2026-07-00", std::nullopt},
      {"2026-07-32", std::nullopt},
      {"2026-00-10", std::nullopt},
      {"2026--04", std::nullopt},
      {"2026-07-", std::nullopt},
      {"2026", std::nullopt},
      {"", std::nullopt},
      {"2026-07-04 note", std::nullopt},
      {"99999999999999999-01-01", std::nullopt},
      {"9223372036854775807-12-31", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qw::parse_renew_deadline(c.text), c.seconds) << "case: [" << c.text << "]";
  }
}

TEST(RenewDeadline, LargestRepresentableYearsStayInRange) {
  // The largest signed 64-bit second falls on 292277026596-12-04: its
  // midnight is the last one in range, and every later date is refused
  // rather than wrapped into the past.
  const DeadlineCase cases[] = {
      {"100000000000-01-01", 3155695137832780800},
      {"292277026596-12-03", 9223372036854633600},
      {"292277026596-12-04", 9223372036854720000},
      {"292277026596-12-05", std::nullopt},
      {"292277026596-12-31", std::nullopt},
      {"292277026597-01-01", std::nullopt},
      {"25500000000000000-01-01", std::nullopt},
  };
  // The last accepted midnight is 55807 seconds below the 64-bit maximum of 9223372036854775807. A
  // day has 86400, so the next midnight no longer fits.
  for (const auto& c : cases) {
    EXPECT_EQ(qw::parse_renew_deadline(c.text), c.seconds) << "case: [" << c.text << "]";
  }
}

}  // namespace
