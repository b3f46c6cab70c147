/*
 * Pins the exact text of a log line, which is seconds in brackets, a space, the message and one
 * LF, and the prefix of a panic message.
 */
#include "tray/shell/tray_log.hpp"

#include <gtest/gtest.h>

namespace qw {
namespace {

TEST(LogLine, BracketedSecondsThenMessageAndOneLf) {
  EXPECT_EQ(format_log_line(1783123200, "vidiz-ovuv started"), "[1783123200] vidiz-ovuv started\n");
  EXPECT_EQ(format_log_line(0, ""), "[0] \n");
  EXPECT_EQ(format_log_line(5, "[watch] sing-box not running \u2014 tunnel DOWN"),
            "[5] [watch] sing-box not running \u2014 tunnel DOWN\n");
  EXPECT_EQ(panic_message("worker failed: bad_alloc"), "PANIC: worker failed: bad_alloc");
}

}  // namespace
}  // namespace qw
