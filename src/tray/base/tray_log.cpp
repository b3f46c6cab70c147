/*
 * Builds log text and folds repeats into a count, changing only the caller's RepeatRun and writing
 * nothing itself. Every path that reports repeats goes through take_held, which zeroes the count,
 * so none is reported twice.
 */
#include "tray/base/tray_log.hpp"

namespace qw {

std::string format_log_line(std::int64_t unix_seconds, std::string_view message) {
  std::string line = "[" + std::to_string(unix_seconds) + "] ";
  line.append(message);
  line += '\n';
  return line;
}

std::string panic_message(std::string_view description) {
  return "PANIC: " + std::string(description);
}

std::string repeat_line(std::int64_t unix_seconds, std::string_view message, unsigned count) {
  std::string line = format_log_line(unix_seconds, message);
  line.pop_back();
  return line + " (repeated " + std::to_string(count) + (count == 1 ? " more time)\n" : " more times)\n");
}

namespace {

std::string take_held(RepeatRun& run) {
  if (run.held == 0) return {};
  const unsigned held = run.held;
  run.held = 0;
  return repeat_line(run.last_unix, run.message, held);
}

}  // namespace

std::string lines_to_log(RepeatRun& run, std::string_view message, std::int64_t unix_now,
                         std::uint64_t now_ms) {
  const bool repeat =
      !run.message.empty() && message == run.message && now_ms - run.last_ms <= REPEAT_WINDOW_MS;
  if (repeat) {
    // Timed from the first repeat, not from the line already logged: with one every 500 ms after a
    // line at 0, this is 500, and the repeat at 60500 returns a count of 121.
    if (run.held++ == 0) run.held_since_ms = now_ms;
    run.last_ms = now_ms;
    run.last_unix = unix_now;
    if (now_ms - run.held_since_ms < REPEAT_REPORT_MS) return {};
    return take_held(run);
  }
  // Must come before the fields below change, since the count line is built from the old message
  // and its last time.
  std::string lines = take_held(run);
  run.message.assign(message);
  run.last_ms = now_ms;
  run.last_unix = unix_now;
  return lines + format_log_line(unix_now, message);
}

std::string held_repeat_line(RepeatRun& run) { return take_held(run); }

std::string due_repeat_line(RepeatRun& run, std::uint64_t now_ms) {
  // At exactly 1000 ms the message would still count as a repeat, so the run is not over yet.
  if (run.held == 0 || now_ms - run.last_ms <= REPEAT_WINDOW_MS) return {};
  return take_held(run);
}

}  // namespace qw
