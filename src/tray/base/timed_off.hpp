// The timed OFF: an OFF that the tray ends by itself with an ON at its end
// time. The end is kept as Unix seconds in timed-off-until.txt in the state
// folder, so a restarted tray or a reboot keeps it; inside a run the time
// left is also counted on the monotonic clock, so a wall clock set back
// never makes the OFF last longer than chosen, and no end time makes it
// last longer than the longest OFF offered.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qw {

inline constexpr const char* TIMED_OFF_FILE = "timed-off-until.txt";
inline constexpr std::int64_t TIMED_OFF_MAX_SECS = 60 * 60;

struct TimedOffClock {
  bool active = false;
  std::int64_t until = 0;        // the end time as the file holds it
  std::int64_t budget_secs = 0;  // what was left when it was (re)read, at most the maximum
  std::uint64_t base_ms = 0;     // the monotonic clock then
};

// The end time a file holds: one decimal number of Unix seconds, blanks
// around it allowed; none for anything else.
std::optional<std::int64_t> parse_timed_off_until(std::string_view text);
// "{until}\n"
std::string timed_off_file_text(std::int64_t until);

// A clock for an end time first seen now (wall and monotonic clocks).
TimedOffClock timed_off_from(std::int64_t until, std::int64_t wall_now, std::uint64_t mono_ms);
// Seconds left, 0 once due: the less of what the wall clock and the
// monotonic count since the clock was made say.
std::int64_t timed_off_left(const TimedOffClock& clock, std::int64_t wall_now,
                            std::uint64_t mono_ms);
// " · ON again in 15 min" (minutes rounded up), " · ON again in 40 s" in
// the last minute.
std::string timed_off_suffix(std::int64_t left_secs);

}  // namespace qw
