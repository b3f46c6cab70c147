// Which processes are matched apps, and how the exclusion variable is read.
#include "tray/apps/matched_apps.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qw {
namespace {

using Lines = std::optional<std::string>;
using Entries = std::vector<std::string>;

TEST(KillExclusions, TrimLowerDropEmptyKeepOrder) {
  struct Row {
    Lines value;
    Entries want;
  } rows[] = {
      {std::nullopt, {}},
      {"", {}},
      {" , ,,", {}},
      {"  Keep-Me , ,, Other Tool\t,x", {"keep-me", "other tool", "x"}},
      {"B,a,B", {"b", "a", "b"}},
      {"\xE2\x80\x83" "Caf\xC3\x89\xE3\x80\x80", {"caf\xC3\xA9"}},  // Unicode blanks trimmed
      {"c++,(x),a|b", {"c++", "(x)", "a|b"}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(parse_kill_exclusions(row.value), row.want) << row.value.value_or("<unset>");
  }
}

TEST(MatchedApps, ImagesCompareWholeAndIgnoringAsciiCase) {
  EXPECT_EQ(classify_image(default_guarded_apps(), "claude.exe"), MatchedImage::Named);
  EXPECT_EQ(classify_image(default_guarded_apps(), "CLAUDE.EXE"), MatchedImage::Named);
  EXPECT_EQ(classify_image(default_guarded_apps(), "Node.Exe"), MatchedImage::Marked);
  EXPECT_EQ(classify_image(default_guarded_apps(), "claude.exe.bak"), MatchedImage::Other);
  EXPECT_EQ(classify_image(default_guarded_apps(), "myclaude.exe"), MatchedImage::Other);
  EXPECT_EQ(classify_image(default_guarded_apps(), "claude"), MatchedImage::Other);
  EXPECT_EQ(classify_image(default_guarded_apps(), "nodejs.exe"), MatchedImage::Other);
}

struct MatchRow {
  const char* name;
  const char* image;
  std::uint32_t pid;
  Lines line;
  Lines exclusions;
  bool matched;
  const char* shown;  // the target's command line when matched
};

const MatchRow MATCH_ROWS[] = {
    {"claude.exe always", "claude.exe", 10, "\"C:\\Apps\\Claude.exe\" --Flag", std::nullopt, true,
     "\"C:\\Apps\\Claude.exe\" --Flag"},
    {"claude.exe unreadable: still, empty line", "Claude.exe", 10, std::nullopt, std::nullopt,
     true, ""},
    {"an exclusion never spares claude.exe", "claude.exe", 10, "claude.exe --keep-me",
     "keep-me", true, "claude.exe --keep-me"},
    {"node.exe with claude-code in capitals", "node.exe", 11,
     "node C:\\npm\\CLAUDE-Code\\cli.js", std::nullopt, true, "node c:\\npm\\claude-code\\cli.js"},
    {"node.exe without claude-code", "node.exe", 11, "node server.js --claude", std::nullopt,
     false, ""},
    {"node.exe unreadable", "node.exe", 11, std::nullopt, std::nullopt, false, ""},
    {"node.exe spared by an exclusion in capitals", "node.exe", 11,
     "node claude-code\\cli.js --PROFILE Work", " , WORK ,, x ", false, ""},
    {"an exclusion that is not in the line spares nothing", "node.exe", 11,
     "node claude-code\\cli.js", "work", true, "node claude-code\\cli.js"},
    {"exclusions compare as plain text", "node.exe", 11, "node claude-code (x) c++", "c.+",
     true, "node claude-code (x) c++"},
    {"a regex-looking exclusion spares by its text", "node.exe", 11,
     "node claude-code (x) c++", "c++", false, ""},
    {"the mark itself excluded spares it", "node.exe", 11, "node claude-code", "CLAUDE-CODE",
     false, ""},
    {"the tray's own id is never a target", "claude.exe", 99, "claude.exe", std::nullopt, false,
     ""},
    {"another image never", "notepad.exe", 12, "notepad claude-code", std::nullopt, false, ""},
};

TEST(MatchedApps, RulesTable) {
  for (const MatchRow& row : MATCH_ROWS) {
    SCOPED_TRACE(row.name);
    const auto target = match_process(
        row.image, row.pid, 99, [&] { return row.line; },
        [&] { return parse_kill_exclusions(row.exclusions); });
    ASSERT_EQ(target.has_value(), row.matched);
    if (!target) continue;
    EXPECT_EQ(target->image, row.image);
    EXPECT_EQ(target->pid, row.pid);
    EXPECT_EQ(target->command_line, row.shown);
  }
}

TEST(MatchedApps, ReadsOnlyWhatTheRuleNeeds) {
  int lines = 0, exclusions = 0;
  auto count_line = [&](Lines line) {
    return [&lines, line] {
      ++lines;
      return line;
    };
  };
  auto count_exclusions = [&] {
    ++exclusions;
    return Entries{};
  };
  match_process("notepad.exe", 1, 99, count_line("claude-code"), count_exclusions);
  match_process("claude.exe", 99, 99, count_line("x"), count_exclusions);
  EXPECT_EQ(lines, 0) << "no command line for other images or the tray itself";
  match_process("node.exe", 1, 99, count_line("node server.js"), count_exclusions);
  EXPECT_EQ(exclusions, 0) << "no exclusions without claude-code";
  match_process("node.exe", 1, 99, count_line("node claude-code"), count_exclusions);
  match_process("node.exe", 2, 99, count_line("node claude-code"), count_exclusions);
  EXPECT_EQ(exclusions, 2) << "read afresh for every claude-code process";
  match_process("claude.exe", 3, 99, count_line("claude"), count_exclusions);
  EXPECT_EQ(exclusions, 2) << "never for claude.exe";
}

}  // namespace
}  // namespace qw
