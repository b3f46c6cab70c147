#include "tray/base/timed_off.hpp"

#include <algorithm>
#include <limits>

#include "core/support/text.hpp"

namespace qw {
namespace {

// a - b, held to the 64-bit range: an end time can be anything a file says.
std::int64_t seconds_between(std::int64_t a, std::int64_t b) {
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
  if (b < 0 && a > max + b) return max;
  if (b > 0 && a < min + b) return min;
  return a - b;
}

}  // namespace

std::optional<std::int64_t> parse_timed_off_until(std::string_view text) {
  const std::string_view number = trim(text);
  if (number.empty() || number.front() == '+') return std::nullopt;
  long long value = 0;
  if (!parse_i64(number, false, value) || value <= 0) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

std::string timed_off_file_text(std::int64_t until) { return std::to_string(until) + "\n"; }

TimedOffClock timed_off_from(std::int64_t until, std::int64_t wall_now, std::uint64_t mono_ms) {
  TimedOffClock clock;
  clock.active = true;
  clock.until = until;
  // An end far ahead (a clock that was set back since it was written, or a
  // hand-made file) counts as the longest OFF offered.
  const std::int64_t left = std::max<std::int64_t>(0, seconds_between(until, wall_now));
  clock.budget_secs = std::min(left, TIMED_OFF_MAX_SECS);
  clock.base_ms = mono_ms;
  return clock;
}

std::int64_t timed_off_left(const TimedOffClock& clock, std::int64_t wall_now,
                            std::uint64_t mono_ms) {
  if (!clock.active) return 0;
  const std::uint64_t elapsed_ms = mono_ms > clock.base_ms ? mono_ms - clock.base_ms : 0;
  const auto elapsed = static_cast<std::int64_t>(std::min<std::uint64_t>(
      elapsed_ms / 1000, static_cast<std::uint64_t>(TIMED_OFF_MAX_SECS) + 1));
  const std::int64_t by_count = clock.budget_secs - elapsed;
  const std::int64_t by_wall = seconds_between(clock.until, wall_now);
  return std::max<std::int64_t>(0, std::min(by_count, by_wall));
}

std::string timed_off_suffix(std::int64_t left_secs) {
  const bool seconds = left_secs < 60;
  const std::int64_t shown = seconds ? std::max<std::int64_t>(left_secs, 1) : (left_secs + 59) / 60;
  return concat({" \u00b7 ON again in ", std::to_string(shown), seconds ? " s" : " min"});
}

}  // namespace qw
