// The auto-enable's verification rule and what the guard logs.
#include "tray/guard/auto_enable.hpp"

#include <gtest/gtest.h>

#include "tray/guard/guard_pass.hpp"

namespace qw {
namespace {

// Checks that an exit address counts as verified only when it equals a pinned, non-empty one, and
// fixes the exact wording of the guard's log lines.
TEST(AutoEnable, VerifiesOnlyThePinnedExitIp) {
  EXPECT_TRUE(exit_ip_verified("198.51.100.7", std::string("198.51.100.7")));
  EXPECT_FALSE(exit_ip_verified("198.51.100.7", std::string("203.0.113.50")));
  // The pinned address is a prefix of this one, so a prefix or substring comparison would wrongly
  // accept it.
  EXPECT_FALSE(exit_ip_verified("198.51.100.7", std::string("198.51.100.70")));
  EXPECT_FALSE(exit_ip_verified("198.51.100.7", std::nullopt));
  EXPECT_FALSE(exit_ip_verified("", std::string("198.51.100.7")));
  // Equal strings, yet false: without a pin nothing verifies, so equality alone is not enough.
  EXPECT_FALSE(exit_ip_verified("", std::string("")));
}

TEST(AutoEnable, LogTexts) {
  EXPECT_EQ(auto_enabling_line("claude process detected"),
            "[guard] claude process detected while tunnel is down \u2014 auto-enabling");
  EXPECT_EQ(action_busy_line("claude.ai / anthropic.com DNS lookup detected"),
            "[guard] claude.ai / anthropic.com DNS lookup detected: another action in progress "
            "\u2014 skipping");
  // The argument is the number of apps left suspended and picks the text. STREQ compares the
  // characters, not the pointers.
  EXPECT_STREQ(not_verified_line(0), "[guard] tunnel did NOT come up (nothing was suspended)");
  EXPECT_STREQ(not_verified_line(2),
               "[guard] tunnel did NOT come up after 60s \u2014 claude left suspended (safe). "
               "Restore the tunnel, then restart claude.");
  EXPECT_EQ(guard_start_message(),
            "[guard] watching for Claude processes + claude.ai/anthropic.com DNS lookups");
}

}  // namespace
}  // namespace qw
