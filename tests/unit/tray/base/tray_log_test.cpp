/*
 * Checks the text of log lines and how a message logged again and again is folded into one line
 * with a count. Messages pass through lines_to_log, which returns the text to append and keeps the
 * repeats it holds back in a RepeatRun. A held count comes out with the next differing or late
 * message, through due_repeat_line once the run has gone quiet, or through held_repeat_line when
 * logging ends. Whichever of them returns the count also clears it, so it is written once.
 */
#include "tray/base/tray_log.hpp"

#include <gtest/gtest.h>

namespace qw {
namespace {

TEST(LogLine, BracketedSecondsThenMessageAndOneLf) {
  EXPECT_EQ(format_log_line(1783123200, "vidiz-ovuv started"), "[1783123200] vidiz-ovuv started\n");
  // An empty message keeps the blank after the bracket.
  EXPECT_EQ(format_log_line(0, ""), "[0] \n");
  EXPECT_EQ(format_log_line(5, "[watch] sing-box not running \u2014 tunnel DOWN"),
            "[5] [watch] sing-box not running \u2014 tunnel DOWN\n");
  // Adds the prefix alone; the time and the line end are format_log_line's part.
  EXPECT_EQ(panic_message("worker failed: bad_alloc"), "PANIC: worker failed: bad_alloc");
}

TEST(LogRepeats, AnEndingLoggerWritesTheHeldCountWhateverItsAge) {
  RepeatRun run;
  EXPECT_EQ(held_repeat_line(run), "") << "nothing logged yet";
  lines_to_log(run, "a", 100, 5000);
  // The first "a" was returned for writing at once, so there is nothing to catch up on.
  EXPECT_EQ(held_repeat_line(run), "") << "no repeat held";
  lines_to_log(run, "a", 100, 5100);
  lines_to_log(run, "a", 101, 5200);
  // Within the window, where due_repeat_line would still wait.
  EXPECT_EQ(due_repeat_line(run, 5300), "");
  // Stamped with the time of the last repeat, 101, not that of the first line, 100.
  EXPECT_EQ(held_repeat_line(run), "[101] a (repeated 2 more times)\n");
  EXPECT_EQ(held_repeat_line(run), "") << "written once";
  EXPECT_EQ(lines_to_log(run, "b", 102, 5400), "[102] b\n") << "the count is not written again";
}

}  // namespace
}  // namespace qw

namespace qw {
namespace {

// The count leaves out the line already written, and 1 takes the singular "time".
TEST(LogLine, RepeatLineCountsTheTimesAfterTheFirst) {
  EXPECT_EQ(repeat_line(17, "toggle: ignored", 1), "[17] toggle: ignored (repeated 1 more time)\n");
  EXPECT_EQ(repeat_line(18, "toggle: ignored", 9), "[18] toggle: ignored (repeated 9 more times)\n");
}

// One message at a moment, and what the log gets for it.
struct Step {
  const char* message;       // nullptr: the flusher looks at the run instead
  std::uint64_t ms;          // monotonic time
  std::int64_t unix_seconds;
  // The exact text for this step; "" means that nothing is written.
  const char* appended;
};

// One run is carried through all the steps, so what a step gives depends on those before it. Steps
// are numbered from 0 in a failure.
void expect_steps(const char* name, std::initializer_list<Step> steps) {
  RepeatRun run;
  int i = 0;
  for (const Step& step : steps) {
    const std::string got = step.message ? lines_to_log(run, step.message, step.unix_seconds, step.ms)
                                         : due_repeat_line(run, step.ms);
    EXPECT_EQ(got, step.appended) << name << ", step " << i;
    ++i;
  }
}

TEST(LogRepeats, ALineRepeatedWithinASecondCollapsesIntoOneWithACount) {
  expect_steps("a burst, then another message",
               {{"a", 5000, 100, "[100] a\n"},
                {"a", 5100, 100, ""},
                {"a", 5900, 100, ""},
                {"a", 6800, 101, ""},  // each within a second of the one before
                {"b", 6900, 101, "[101] a (repeated 3 more times)\n[101] b\n"}});
  // 6001 is 1001 ms after the first line, just outside the window, so it starts a new run. 6500
  // falls within that run and is held; 7600 comes 1100 ms later, so the count is written before
  // the new line.
  expect_steps("the same message after a pause is a line of its own",
               {{"a", 5000, 100, "[100] a\n"},
                {"a", 6001, 101, "[101] a\n"},
                {"a", 6500, 101, ""},
                {"a", 7600, 102, "[101] a (repeated 1 more time)\n[102] a\n"}});
  expect_steps("messages that differ are never held",
               {{"a", 5000, 100, "[100] a\n"},
                {"b", 5001, 100, "[100] b\n"},
                {"a", 5002, 100, "[100] a\n"},
                {"A", 5003, 100, "[100] A\n"}});
}

TEST(LogRepeats, TheFlusherWritesAHeldCountOnceTheRunHasEnded) {
  // The last repeat came at 5200. At 6200 exactly 1000 ms have passed and another repeat could
  // still join, so the count waits; at 6201 it is written.
  expect_steps("flushed after the window, once",
               {{"a", 5000, 100, "[100] a\n"},
                {"a", 5200, 100, ""},
                {nullptr, 6200, 0, ""},  // still within a second of the last
                {nullptr, 6201, 0, "[100] a (repeated 1 more time)\n"},
                {nullptr, 9000, 0, ""},
                {"a", 9001, 104, "[104] a\n"}});
  expect_steps("nothing held, nothing flushed",
               {{nullptr, 0, 0, ""}, {"a", 5000, 100, "[100] a\n"}, {nullptr, 90000, 0, ""}});
}

TEST(LogRepeats, AStormWritesItsCountEveryMinute) {
  RepeatRun run;
  EXPECT_EQ(lines_to_log(run, "skip", 100, 1000), "[100] skip\n");
  std::string written;
  std::int64_t unix_seconds = 100;
  // Ten a second for 130 s.
  for (std::uint64_t ms = 1100; ms <= 131000; ms += 100) {
    // Keeps the wall clock in step with ms: the second is 99 + ms / 1000, so the repeat at 61100
    // is stamped 160 and the one at 121200 is stamped 220.
    if (ms % 1000 == 0) ++unix_seconds;
    written += lines_to_log(run, "skip", unix_seconds, ms);
  }
  // 61 s of repeats each (the first at 1.1 s, the one a minute later too).
  EXPECT_EQ(written, "[160] skip (repeated 601 more times)\n[220] skip (repeated 601 more times)\n");
  // The loop makes 1300 repeats, and 601 + 601 + 98 accounts for all of them. The last came at
  // 131000, so 132001 is the first millisecond past the window.
  EXPECT_EQ(due_repeat_line(run, 132001), "[230] skip (repeated 98 more times)\n");
}

}  // namespace
}  // namespace qw
