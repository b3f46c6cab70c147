// What "--kill-list" and "--kill-now" print.
#include "tray/apps/kill_modes.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qw {
namespace {

TEST(KillReport, LinesOfKillListAndKillNow) {
  EXPECT_EQ(kill_list_line({"claude.exe", 4242, "\"C:\\Claude\\claude.exe\" --X"}),
            "pid 4242  claude.exe  \"C:\\Claude\\claude.exe\" --X\n");
  EXPECT_EQ(kill_list_line({"Claude.EXE", 7, ""}), "pid 7  Claude.EXE  \n");
  EXPECT_EQ(kill_list_line({"curl.exe", 8, "curl -s x"}, true), "  pid 8  curl.exe  curl -s x\n");
  EXPECT_EQ(kill_count_line(0), "0 target(s)\n");
  EXPECT_EQ(kill_count_line(3), "3 target(s)\n");
  EXPECT_EQ(fast_killed_text(0), "fast-killed 0 claude process(es)");
  EXPECT_EQ(fast_killed_text(12), "fast-killed 12 claude process(es)");
}

TEST(KillReport, CommandLinesAreCutAt120Characters) {
  const std::string ascii(130, 'x');
  EXPECT_EQ(kill_list_line({"node.exe", 1, ascii}),
            "pid 1  node.exe  " + std::string(120, 'x') + "\n");
  // Characters, not bytes: 130 two-byte letters keep 120 of them whole.
  std::string umlauts;
  for (int i = 0; i < 130; ++i) umlauts += "\xC3\xA4";
  EXPECT_EQ(cut_scalars(umlauts, 120).size(), 240u);
  std::string emoji;
  for (int i = 0; i < 121; ++i) emoji += "\xF0\x9F\x98\x80";
  EXPECT_EQ(cut_scalars(emoji, 120).size(), 480u);
  EXPECT_EQ(cut_scalars(std::string(120, 'y'), 120), std::string(120, 'y'));
  EXPECT_EQ(cut_scalars("short", 120), "short");
  EXPECT_EQ(cut_scalars("a\xFF" "b", 2), "a\xEF\xBF\xBD");
}

}  // namespace
}  // namespace qw
