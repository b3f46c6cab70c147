// The slow kill's and the process-id file's PowerShell lines: exact for
// plain input, and hostile exclusion entries and paths carried through
// powershell.exe's argv split and PowerShell's single quotes as literal
// text that means the same plain substring in the -notmatch filter as it
// does to the exact enumeration.
#include "tray/apps/ps_queries.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "core/support/case_fold.hpp"
#include "shell_models.hpp"

namespace qw {
namespace {

using Entries = std::vector<std::string>;

const char* const PLAIN_PID_LINE =
    "powershell -NoProfile -Command \"(Get-CimInstance Win32_Process | Where-Object { $_.Name "
    "-eq 'node.exe' -and $_.CommandLine -match 'claude-code' {filter}}).ProcessId | "
    "Set-Content -LiteralPath '{path}'\"";
const char* const PLAIN_KILL_LINE =
    "powershell -NoProfile -Command \"Get-CimInstance Win32_Process | Where-Object { $_.Name -eq "
    "'node.exe' -and $_.CommandLine -match 'claude-code' {filter}} | ForEach-Object { "
    "Stop-Process -Id $_.ProcessId -Force -ErrorAction SilentlyContinue }\"";

std::string fill(std::string line, const std::string& filter, const std::string& path = "") {
  line.replace(line.find("{filter}"), 8, filter);
  const std::size_t at = line.find("{path}");
  if (at != std::string::npos) line.replace(at, 6, path);
  return line;
}

// The script PowerShell runs: the one argument after -Command.
std::string script_of(const std::string& line) {
  const std::vector<std::string> argv = shell_models::crt_split(line);
  EXPECT_EQ(argv.size(), 4u) << line;
  if (argv.size() != 4) return {};
  EXPECT_EQ(argv[0], "powershell");
  EXPECT_EQ(argv[1], "-NoProfile");
  EXPECT_EQ(argv[2], "-Command");
  return argv[3];
}

// The script's single-quoted strings in order (' and U+2018..U+201B quote,
// a doubled one is one literal), and the script with each replaced by <>.
struct Quoted {
  std::vector<std::string> literals;
  std::string skeleton;
};

Quoted split_quoted(const std::string& script) {
  Quoted q;
  std::size_t i = 0, len = 0;
  while (i < script.size()) {
    if (!shell_models::is_ps_quote(script, i, len)) {
      q.skeleton += script[i++];
      continue;
    }
    i += len;
    std::string literal;
    bool closed = false;
    while (i < script.size()) {
      std::size_t qlen = 0, next = 0;
      if (shell_models::is_ps_quote(script, i, qlen)) {
        if (i + qlen < script.size() && shell_models::is_ps_quote(script, i + qlen, next)) {
          literal += script.substr(i + qlen, next);
          i += qlen + next;
          continue;
        }
        i += qlen;
        closed = true;
        break;
      }
      literal += script[i++];
    }
    EXPECT_TRUE(closed) << "unterminated string in " << script;
    q.literals.push_back(literal);
    q.skeleton += "<>";
  }
  return q;
}

const char* const PID_SKELETON =
    "(Get-CimInstance Win32_Process | Where-Object { $_.Name -eq <> -and $_.CommandLine -match <> "
    "-and $_.CommandLine -notmatch <> }).ProcessId | Set-Content -LiteralPath <>";

TEST(PsQueries, PlainInputGivesTheExactLines) {
  EXPECT_EQ(pid_file_command_line({}, "C:\\Users\\me\\quillon\\claude-pids.txt"),
            fill(PLAIN_PID_LINE, "", "C:/Users/me/quillon/claude-pids.txt"));
  EXPECT_EQ(slow_kill_node_command_line({}), fill(PLAIN_KILL_LINE, ""));
  // Letters, digits, blanks and - _ / : come out unchanged.
  const Entries entries = {"keep-me", "my tool_2", "c:/work"};
  const std::string filter = "-and $_.CommandLine -notmatch 'keep-me|my tool_2|c:/work' ";
  EXPECT_EQ(exclusion_filter(entries), filter);
  EXPECT_EQ(pid_file_command_line(entries, "C:\\q\\claude-pids.txt"),
            fill(PLAIN_PID_LINE, filter, "C:/q/claude-pids.txt"));
  EXPECT_EQ(slow_kill_node_command_line(entries), fill(PLAIN_KILL_LINE, filter));
  EXPECT_EQ(exclusion_filter({}), "");
  EXPECT_EQ(std::string(SLOW_KILL_CLAUDE_LINE), "cmd.exe /c taskkill /F /T /IM claude.exe");
}

// The default list gives the lines above byte for byte; a list of the
// user's own names each marked image with its markers, and none when it
// marks nothing.
TEST(PsQueries, GuardedAppsListsGiveTheirQueries) {
  const Entries none;
  const GuardedApps defaults = default_guarded_apps();
  EXPECT_EQ(pid_file_command_line(defaults, none, "C:\\q\\claude-pids.txt"),
            fill(PLAIN_PID_LINE, "", "C:/q/claude-pids.txt"));
  EXPECT_EQ(slow_kill_marked_command_line(defaults, {"x"}),
            fill(PLAIN_KILL_LINE, "-and $_.CommandLine -notmatch 'x' "));
  EXPECT_EQ(slow_kill_named_command_lines(defaults),
            (std::vector<std::string>{SLOW_KILL_CLAUDE_LINE}));

  const GuardedApps names_only = parse_guarded_apps("cursor.exe\nCode - Insiders.exe\n");
  EXPECT_EQ(pid_file_command_line(names_only, none, "C:\\q\\p.txt"), std::nullopt);
  EXPECT_EQ(slow_kill_marked_command_line(names_only, none), std::nullopt);
  EXPECT_EQ(slow_kill_named_command_lines(names_only),
            (std::vector<std::string>{"cmd.exe /c taskkill /F /T /IM cursor.exe",
                                      "cmd.exe /c taskkill /F /T /IM \"Code - Insiders.exe\""}));

  const GuardedApps marked =
      parse_guarded_apps("node.exe | my-agent\npython.exe | c++ tool\nnode.exe | Other\n");
  EXPECT_EQ(slow_kill_marked_command_line(marked, none),
            "powershell -NoProfile -Command \"Get-CimInstance Win32_Process | Where-Object { "
            "(($_.Name -eq 'node.exe' -and $_.CommandLine -match 'my-agent') -or "
            "($_.Name -eq 'python.exe' -and $_.CommandLine -match 'c\\+\\+ tool') -or "
            "($_.Name -eq 'node.exe' -and $_.CommandLine -match 'Other')) } | "
            "ForEach-Object { Stop-Process -Id $_.ProcessId -Force -ErrorAction "
            "SilentlyContinue }\"");
}

TEST(PsQueries, RegexSyntaxIsEscapedOtherTextIsNot) {
  EXPECT_EQ(regex_literal("c++"), "c\\+\\+");
  EXPECT_EQ(regex_literal("(x)"), "\\(x\\)");
  EXPECT_EQ(regex_literal("a.b"), "a\\.b");
  EXPECT_EQ(regex_literal("^[a]{2}$|\\?*"), "\\^\\[a\\]\\{2\\}\\$\\|\\\\\\?\\*");
  EXPECT_EQ(regex_literal("it's \"x\" -_/: #%&"), "it's \"x\" -_/: #%&");
}

// Command lines as the exact enumeration sees them (lower-cased).
const char* const SAMPLE_LINES[] = {
    "node c:\\npm\\claude-code\\cli.js",
    "node claude-code c++ build",
    "node claude-code cxx build",
    "node claude-code (x) and x",
    "node claude-code a.b axb",
    "node claude-code axb",
    "node claude-code it's \"quoted\" here",
    "node claude-code back\\slash and \\\" pair",
    "node claude-code $env:path `tick` [abc] {2} ^start end$ |",
    "node claude-code \xE2\x80\x98left\xE2\x80\x99 right",
    "node claude-code 100% & more; x",
    "node claude-code tab\there",
};

const Entries HOSTILE_SETS[] = {
    {"c++"},
    {"(x)"},
    {"a.b"},
    {"it's"},
    {"\"quoted\""},
    {"back\\slash"},
    {"\\\""},
    {"trailing\\"},
    {"$env:path", "`tick`"},
    {"[abc]", "{2}", "^start", "end$"},
    {"|"},
    {".*"},
    {"\xE2\x80\x98left\xE2\x80\x99"},
    {"100%", "& more;"},
    {"tab\there"},
    {"'", "''", "\\'"},
    {"\\\\\"\"\\"},
};

bool any_substring(const std::string& line, const Entries& entries) {
  for (const std::string& e : entries) {
    if (line.find(to_lower_full(e)) != std::string::npos) return true;
  }
  return false;
}

TEST(PsQueries, HostileEntriesStayLiteralAndMeanPlainSubstrings) {
  for (const Entries& entries : HOSTILE_SETS) {
    std::string joined;
    for (const auto& e : entries) joined += "[" + e + "]";
    SCOPED_TRACE("entries " + joined);
    for (const std::string& line :
         {pid_file_command_line(entries, "C:\\q\\claude-pids.txt"),
          slow_kill_node_command_line(entries)}) {
      const Quoted q = split_quoted(script_of(line));
      ASSERT_EQ(q.literals.size(), line.find("Set-Content") != std::string::npos ? 4u : 3u);
      EXPECT_EQ(q.literals[0], "node.exe");
      EXPECT_EQ(q.literals[1], "claude-code");
      // No inserted text left its string: the rest of the script is the template's.
      if (q.literals.size() == 4) {
        EXPECT_EQ(q.skeleton, PID_SKELETON);
      }
      // -notmatch: a regular expression, case ignored.
      const std::regex pattern(q.literals[2], std::regex::ECMAScript | std::regex::icase);
      for (const char* sample : SAMPLE_LINES) {
        EXPECT_EQ(std::regex_search(sample, pattern), any_substring(sample, entries))
            << "pattern " << q.literals[2] << " on " << sample;
      }
    }
  }
}

TEST(PsQueries, HostilePathsReachSetContentUnchanged) {
  const char* const paths[] = {
      "C:\\Users\\O'Brien\\quillon\\claude-pids.txt",
      "C:\\a \"b\"\\claude-pids.txt",
      "C:\\caf\xC3\xA9 \xE2\x80\x98x\xE2\x80\x9B\\claude-pids.txt",
      "C:\\$env:temp\\`n\\%PATH%\\claude-pids.txt",
      "\\\\server\\share\\claude-pids.txt",
      "C:\\trailing\\",
  };
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    std::string forward = path;
    for (char& c : forward) {
      if (c == '\\') c = '/';
    }
    const Quoted q = split_quoted(script_of(pid_file_command_line({"x"}, path)));
    ASSERT_EQ(q.literals.size(), 4u);
    EXPECT_EQ(q.literals[3], forward);
    EXPECT_EQ(q.skeleton, PID_SKELETON);
  }
}

}  // namespace
}  // namespace qw
