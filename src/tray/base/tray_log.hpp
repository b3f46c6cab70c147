// The tray log's line format, its size cap and how a repeated line
// collapses into one line with a count.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qw {

// Past this size the log is moved aside to TRAY_LOG_OLD_SUFFIX (replacing
// the older one there) and begins afresh, so the two never hold much more.
inline constexpr std::uint64_t TRAY_LOG_CAP_BYTES = 1u << 20;
inline constexpr const char* TRAY_LOG_OLD_SUFFIX = ".1";  // vidiz-ovuv.log.1
// A message that comes again within this long of its last time is counted,
// not written.
inline constexpr std::uint64_t REPEAT_WINDOW_MS = 1000;
// A run that goes on this long has its count written all the same.
inline constexpr std::uint64_t REPEAT_REPORT_MS = 60000;

// "[{unix_seconds}] {message}\n"
std::string format_log_line(std::int64_t unix_seconds, std::string_view message);
// What the fatal-error hook logs.
std::string panic_message(std::string_view description);
// "[{unix_seconds}] {message} (repeated {count} more time(s))\n": the times a
// message came again after the line that logged it, stamped with the last.
std::string repeat_line(std::int64_t unix_seconds, std::string_view message, unsigned count);

// The last message logged and the repeats of it not yet written. Owned by
// one logger, which keeps it under its own lock.
struct RepeatRun {
  std::string message;
  std::uint64_t last_ms = 0;    // monotonic time of its last coming
  std::int64_t last_unix = 0;   // and the wall clock then
  unsigned held = 0;            // repeats since the last line about it
  std::uint64_t held_since_ms = 0;
};

// What to append for message now: nothing while it repeats within the
// window (only counted), otherwise the count line of a run that has ended
// followed by the message's own line. A run that lasts REPEAT_REPORT_MS has
// its count written and starts counting afresh.
std::string lines_to_log(RepeatRun& run, std::string_view message, std::int64_t unix_now,
                         std::uint64_t now_ms);
// The count line of a run whose last repeat is more than the window ago,
// for a logger that writes it without waiting for the next message; empty
// when there is none due.
std::string due_repeat_line(RepeatRun& run, std::uint64_t now_ms);
// The count line of every repeat still held, whatever its age, for a
// logger that ends; empty when none is held.
std::string held_repeat_line(RepeatRun& run);

}  // namespace qw
