// How the keep-closed answers act.
#include "tray/guard/keep_closed.hpp"

#include <gtest/gtest.h>

namespace qw {
namespace {

// Checks that answer code 6 keeps the apps closed while 7, 2, 0 and -1 each give Allow with its
// own log line, so a code nobody expected falls to Allow.
TEST(KeepClosed, YesKeepsClosedEverythingElseAllows) {
  EXPECT_EQ(keep_closed_answer(6).choice, KeepClosedChoice::KeepClosed);
  EXPECT_STREQ(keep_closed_answer(6).log_line, "[ask] answer: keep closed");
  for (const int other : {7, 2, 0, -1}) {
    EXPECT_EQ(keep_closed_answer(other).choice, KeepClosedChoice::Allow) << other;
    EXPECT_STREQ(keep_closed_answer(other).log_line, "[ask] answer: allow (auto-enable on start)");
  }
  EXPECT_EQ(KEEP_CLOSED_STYLE, 0x50024u);
}

}  // namespace
}  // namespace qw
