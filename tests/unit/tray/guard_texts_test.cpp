// What the guard prints and logs, and how the keep-closed answers act.
#include "tray/guard/auto_enable.hpp"
#include "tray/guard/guard_pass.hpp"
#include "tray/guard/keep_closed.hpp"
#include "tray/guard/kill_modes.hpp"

#include <gtest/gtest.h>

namespace qw {
namespace {

TEST(KillReport, LinesOfKillListAndKillNow) {
  // The command line is printed as it is, with its own quotes, and two spaces separate the fields.
  EXPECT_EQ(kill_list_line({"claude.exe", 4242, "\"C:\\Claude\\claude.exe\" --X"}),
            "pid 4242  claude.exe  \"C:\\Claude\\claude.exe\" --X\n");
  EXPECT_EQ(kill_list_line({"Claude.EXE", 7, ""}), "pid 7  Claude.EXE  \n");
  EXPECT_EQ(kill_count_line(0), "0 target(s)\n");
  EXPECT_EQ(kill_count_line(3), "3 target(s)\n");
  EXPECT_EQ(fast_killed_text(0), "fast-killed 0 claude process(es)");
  EXPECT_EQ(fast_killed_text(12), "fast-killed 12 claude process(es)");
}

TEST(KillReport, CommandLinesAreCutAt120Characters) {
  const std::string ascii(130, 'x');
  // The limit applies to the command line alone, not to the whole printed line, and nothing marks
  // the cut.
  EXPECT_EQ(kill_list_line({"node.exe", 1, ascii}),
            "pid 1  node.exe  " + std::string(120, 'x') + "\n");
  // Characters, not bytes: 130 two-byte letters keep 120 of them whole.
  std::string umlauts;
  for (int i = 0; i < 130; ++i) umlauts += "\xC3\xA4";
  // 120 letters of two bytes each make 240 bytes.
  EXPECT_EQ(cut_scalars(umlauts, 120).size(), 240u);
  std::string emoji;
  for (int i = 0; i < 121; ++i) emoji += "\xF0\x9F\x98\x80";
  // Each of these takes four bytes, so 120 of them make 480. Counting UTF-16 units instead would
  // keep only 60 of them, or 240 bytes.
  EXPECT_EQ(cut_scalars(emoji, 120).size(), 480u);
  // A text exactly at the limit is returned whole.
  EXPECT_EQ(cut_scalars(std::string(120, 'y'), 120), std::string(120, 'y'));
  EXPECT_EQ(cut_scalars("short", 120), "short");
  // The byte FF is not valid UTF-8 and becomes U+FFFD, which is three bytes but counts as one
  // character, so the limit of 2 is reached before b. The literal is split because the hex escape
  // would otherwise take in the b as another digit.
  EXPECT_EQ(cut_scalars("a\xFF" "b", 2), "a\xEF\xBF\xBD");
}

TEST(KeepClosed, YesKeepsClosedEverythingElseAllows) {
  EXPECT_EQ(keep_closed_answer(6).choice, KeepClosedChoice::KeepClosed);
  // The log line is a C string, so its text has to be compared with STREQ; EXPECT_EQ would compare
  // the pointers.
  EXPECT_STREQ(keep_closed_answer(6).log_line, "[ask] answer: keep closed");
  // Any answer but 6 has to fall through to Allow, including zero and a negative value.
  for (const int other : {7, 2, 0, -1}) {
    EXPECT_EQ(keep_closed_answer(other).choice, KeepClosedChoice::Allow) << other;
    EXPECT_STREQ(keep_closed_answer(other).log_line, "[ask] answer: allow (auto-enable on start)");
  }
  EXPECT_EQ(KEEP_CLOSED_STYLE, 0x50024u);
}

TEST(AutoEnable, VerifiesOnlyThePinnedExitIp) {
  EXPECT_TRUE(exit_ip_verified("198.51.100.7", std::string("198.51.100.7")));
  EXPECT_FALSE(exit_ip_verified("198.51.100.7", std::string("203.0.113.50")));
  // The pinned address is a prefix of this one, so a comparison that stopped at its end would
  // accept it.
  EXPECT_FALSE(exit_ip_verified("198.51.100.7", std::string("198.51.100.70")));
  // A lookup without an answer verifies nothing.
  EXPECT_FALSE(exit_ip_verified("198.51.100.7", std::nullopt));
  EXPECT_FALSE(exit_ip_verified("", std::string("198.51.100.7")));
  EXPECT_FALSE(exit_ip_verified("", std::string("")));
}

TEST(AutoEnable, LogTexts) {
  // The caller's reason is placed inside the sentence, so it has to read as a noun phrase or short
  // clause without a full stop.
  EXPECT_EQ(auto_enabling_line("claude process detected"),
            "[guard] claude process detected while tunnel is down \u2014 auto-enabling");
  EXPECT_EQ(action_busy_line("claude.ai / anthropic.com DNS lookup detected"),
            "[guard] claude.ai / anthropic.com DNS lookup detected: another action in progress "
            "\u2014 skipping");
  // The number of suspended processes picks the text: with 0 there is nothing for the user to
  // restart, so the advice is left out.
  EXPECT_STREQ(not_verified_line(0), "[guard] tunnel did NOT come up (nothing was suspended)");
  EXPECT_STREQ(not_verified_line(2),
               "[guard] tunnel did NOT come up after 60s \u2014 claude left suspended (safe). "
               "Restore the tunnel, then restart claude.");
  EXPECT_EQ(guard_start_message(),
            "[guard] watching for Claude processes + claude.ai/anthropic.com DNS lookups");
}

}  // namespace
}  // namespace qw
