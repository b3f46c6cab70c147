// The timed OFF's end across restarts and wall-clock steps.
#include "tray/base/timed_off.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace qw {
namespace {

// Unix time in seconds, the unit of the end time and the wall clock; the monotonic clock counts
// milliseconds.
constexpr std::int64_t T0 = 1'800'000'000;

// Blanks and line ends around the number are let through. A byte order mark, a sign, zero,
// trailing text, a second number or one too large for 64 bits gives no end time at all.
TEST(TimedOff, EndTimeFile) {
  const struct {
    const char* text;
    std::optional<std::int64_t> until;
  } rows[] = {
      {"1800000900\n", 1800000900}, {"  1800000900 \r\n", 1800000900}, {"\xEF\xBB\xBF" "1", std::nullopt},
      {"", std::nullopt},           {"-5", std::nullopt},             {"+5", std::nullopt},
      {"0", std::nullopt},          {"12abc", std::nullopt},           {"99999999999999999999", std::nullopt},
      {"1 2", std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(parse_timed_off_until(row.text), row.until) << row.text;
  EXPECT_EQ(timed_off_file_text(1800000900), "1800000900\n");
  // What is written must read back the same, since a restart has nothing but the file to go by.
  EXPECT_EQ(parse_timed_off_until(timed_off_file_text(T0)), T0);
}

// Each row: a clock made at (wall, mono) for an end time, then asked at a
// later (wall, mono); the seconds left.
TEST(TimedOff, TimeLeftFollowsTheLessOfBothClocks) {
  // Left is the smaller of until - wall_now and the time left when the clock was made, capped,
  // less the monotonic time passed; it stops at 0. Wall clock set back a day: 87240 by the wall,
  // 900 - 60 = 840 by the count, so 840. Set forward: 900 - 1200 is below 0, so 0, though the
  // count still has 890.
  const struct {
    const char* name;
    std::int64_t until;
    std::int64_t wall_made;
    std::int64_t wall_now;
    std::uint64_t mono_elapsed_ms;
    std::int64_t left;
  } rows[] = {
      {"a quarter hour, nothing passed", T0 + 900, T0, T0, 0, 900},
      {"ten minutes passed on both clocks", T0 + 900, T0, T0 + 600, 600'000, 300},
      {"due on time", T0 + 900, T0, T0 + 900, 900'000, 0},
      {"past due", T0 + 900, T0, T0 + 1000, 1'000'000, 0},
      {"wall clock set back an hour: the count still ends it", T0 + 900, T0, T0 - 3000, 900'000, 0},
      {"wall clock set back a day early on", T0 + 900, T0, T0 - 86400 + 60, 60'000, 840},
      {"wall clock set forward: it ends sooner", T0 + 900, T0, T0 + 1200, 10'000, 0},
      {"a restart reads what the file says", T0 + 900, T0 + 600, T0 + 600, 0, 300},
      {"a restart after a clock set back: at most the longest OFF", T0 + 900, T0 - 86400,
       T0 - 86400, 0, TIMED_OFF_MAX_SECS},
      {"a hand-made end days ahead: at most the longest OFF", T0 + 5 * 86400, T0, T0 + 3599,
       3'599'000, 1},
      {"an end already past when read", T0 - 10, T0, T0, 0, 0},
      {"the largest end a file can hold", INT64_MAX, T0, T0 + 60, 60'000, TIMED_OFF_MAX_SECS - 60},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Not 0, so that only differences can give the right answer: taken as time passed, these 5000
    // s would use up even the longest OFF, which is 3600 s.
    const std::uint64_t mono0 = 5'000'000;
    const TimedOffClock clock = timed_off_from(row.until, row.wall_made, mono0);
    EXPECT_TRUE(clock.active);
    EXPECT_EQ(timed_off_left(clock, row.wall_now, mono0 + row.mono_elapsed_ms), row.left);
  }
  // A clock that was not set also has 0 left, so active is what tells it from one that is due.
  EXPECT_EQ(timed_off_left(TimedOffClock{}, T0, 0), 0);
}

// Minutes round up, so 61 s reads as 2 min and 899 s as 15. Under a minute it counts seconds, and
// 0 still reads as 1 s.
TEST(TimedOff, TooltipSuffix) {
  EXPECT_EQ(timed_off_suffix(900), " \u00b7 ON again in 15 min");
  EXPECT_EQ(timed_off_suffix(899), " \u00b7 ON again in 15 min");
  EXPECT_EQ(timed_off_suffix(61), " \u00b7 ON again in 2 min");
  EXPECT_EQ(timed_off_suffix(60), " \u00b7 ON again in 1 min");
  EXPECT_EQ(timed_off_suffix(59), " \u00b7 ON again in 59 s");
  EXPECT_EQ(timed_off_suffix(0), " \u00b7 ON again in 1 s");
}

}  // namespace
}  // namespace qw
