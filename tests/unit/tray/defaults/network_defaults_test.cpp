/*
 * Checks the test of a machine's network defaults: the command lines it runs, the verdicts it
 * draws from their output, the order of its queries and how often it may prompt.
 * network_defaults_hold builds a line, passes it to a query function that returns the captured
 * output, and goes on only while the verdicts are good. Here those functions are fakes that record
 * the lines. Models of cmd.exe, the C runtime and PowerShell take the built lines apart again, to
 * show that a path arrives as it was given.
 */
#include "tray/defaults/network_defaults.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/domain/suite_names.hpp"
#include "script_files.hpp"
#include "shell_models.hpp"

namespace qw {
namespace {

TEST(DefaultsCommands, OrdinaryPathsGiveTheExactLines) {
  // The redirection comes before 2>&1, so error text lands in the file too; the other way round it
  // would go to the old output. The quotes keep a path with blanks in one piece.
  EXPECT_EQ(congestion_query_line("C:\\Program Files\\Quillon\\enforce-cc.txt"),
            "cmd.exe /c netsh int tcp show supplemental > \"C:\\Program "
            "Files\\Quillon\\enforce-cc.txt\" 2>&1");
  // Hive prefix and key are joined as they stand, so the prefix has to end in a backslash.
  EXPECT_EQ(webrtc_query_line("HKLM\\SOFTWARE\\", "Policies\\Google\\Chrome",
                              "C:\\q\\enforce-webrtc.txt"),
            "cmd.exe /c reg query \"HKLM\\SOFTWARE\\Policies\\Google\\Chrome\" /v "
            "WebRtcIPHandling > \"C:\\q\\enforce-webrtc.txt\" 2>&1");
  // Two kinds of quotes for two readers: the double ones keep the command one argument, the single
  // ones keep the path one PowerShell string.
  EXPECT_EQ(tuning_launch_line("C:\\Users\\Ann Lee\\Quillon\\apply-tuning.cmd"),
            "powershell -NoProfile -Command \"Start-Process -Verb RunAs -FilePath "
            "'C:\\Users\\Ann Lee\\Quillon\\apply-tuning.cmd'\"");
  // Bare names, used when the folder is not valid Unicode.
  EXPECT_EQ(congestion_query_line("enforce-cc.txt"),
            "cmd.exe /c netsh int tcp show supplemental > \"enforce-cc.txt\" 2>&1");
}

// What cmd.exe opens as the redirection target: the text after "> ", after
// cmd's expansion and escapes, with its quotes removed. The trailing " 2>&1"
// is cut first, since the model knows no handle duplication.
std::string redirect_target(const std::string& line, const std::map<std::string, std::string>& env) {
  const std::string head = "cmd.exe /c ", tail = " 2>&1";
  // The length is tested before the tail is compared, since the subtraction would wrap round on a
  // shorter line; it also keeps the cut below from going negative.
  if (line.rfind(head, 0) != 0 || line.size() < head.size() + tail.size() ||
      line.compare(line.size() - tail.size(), tail.size(), tail) != 0) {
    // Failures come back as text in angle brackets, which a Windows file name cannot hold, so they
    // cannot equal a path and the failed comparison shows the reason.
    return "<not a cmd redirection>";
  }
  const auto run = shell_models::cmd_run(
      line.substr(head.size(), line.size() - head.size() - tail.size()), env);
  // An & outside quotes would end the command there and start another.
  if (run.commands.size() != 1) return "<split into several commands>";
  const std::string& command = run.commands[0];
  const std::size_t from = command.find("> ");
  if (from == std::string::npos) return "<no redirect>";
  std::string target;
  for (const char c : command.substr(from + 2)) {
    if (c != '"') target += c;
  }
  return target;
}

TEST(DefaultsCommands, CmdWritesExactlyTheNamedFile) {
  // Gives the expansion a variable it could find. None of the paths refers to it, so they must all
  // come through unchanged.
  const std::map<std::string, std::string> env = {{"USERNAME", "bob"}};
  const std::vector<std::string> paths = {
      "C:\\Quillon\\enforce-cc.txt",
      "C:\\Program Files\\Quillon (x86)\\enforce-cc.txt",
      "C:\\a&b ^c\\enforce-cc.txt",
      "C:\\Users\\Zo\xC3\xAB (work)\\enforce-cc.txt",
      "C:\\100%\\enforce-cc.txt",  // a lone % names no variable
  };
  for (const std::string& path : paths) {
    // Both builders get the same paths, as each puts its redirection together after a different
    // command. The & and ^ in "a&b ^c" survive only inside the quotes.
    EXPECT_EQ(redirect_target(congestion_query_line(path), env), path) << path;
    EXPECT_EQ(redirect_target(webrtc_query_line("HKCU\\Software\\", "Policies\\Microsoft\\Edge", path),
                              env),
              path)
        << path;
  }
}

// The path goes through two readers, first the splitting into arguments, then PowerShell's
// single-quoted string. An apostrophe has to be doubled for the second, so O'Brien is written
// O''Brien, and a path that already holds two must come back with two. $env:TEMP stays text
// because single quotes do not expand it.
TEST(DefaultsCommands, LaunchLineCarriesTheScriptPathUnchanged) {
  const std::vector<std::string> scripts = {
      "C:\\Quillon\\apply-tuning.cmd",
      "C:\\Users\\O'Brien\\Quillon\\apply-tuning.cmd",
      "C:\\it''s\\apply-tuning.cmd",
      "C:\\Users\\O\xE2\x80\x99" "Brien\\apply-tuning.cmd",  // U+2019 is a PowerShell quote too
      "C:\\$env:TEMP\\100%\\apply-tuning.cmd",
  };
  for (const std::string& script : scripts) {
    const auto args = shell_models::crt_split(tuning_launch_line(script));
    // Four arguments mean that the whole command after -Command stayed together despite its
    // blanks. An ASSERT, since args[3] is read below.
    ASSERT_EQ(args.size(), 4u) << script;
    EXPECT_EQ(args[0], "powershell");
    EXPECT_EQ(args[1], "-NoProfile");
    EXPECT_EQ(args[2], "-Command");
    const std::string head = "Start-Process -Verb RunAs -FilePath ";
    // The item parser starts at head.size(), so its result means something only if the text really
    // begins with head.
    ASSERT_EQ(args[3].rfind(head, 0), 0u) << script;
    const auto items = shell_models::ps_single_quoted_items(args[3], head.size());
    // A quote in the path that was left single would end the string early and not give back one
    // whole item.
    ASSERT_EQ(items.size(), 1u) << script;
    EXPECT_EQ(items[0], script);
  }
}

// Both verdicts are asked of all outputs, so a row also shows that one kind of output does not
// satisfy the other verdict. Empty output and reg's error text satisfy neither.
// "disable_non_proxied" without "_udp" is not enough.
TEST(DefaultsVerdicts, ReadOutputIgnoringCase) {
  struct Row {
    const char* output;
    bool bbr = false;
    bool blocked = false;
  } rows[] = {
      {.output = "Congestion Control Provider : bbr2", .bbr = true},
      {.output = "Congestion Control Provider : BBR2\r\n", .bbr = true},
      {.output = "Congestion Control Provider : BbR2", .bbr = true},
      {.output = "Congestion Control Provider : cubic"},
      {.output = ""},
      {.output = "ERROR: The system was unable to find the specified registry key or value."},
      {.output = "    WebRtcIPHandling    REG_SZ    disable_non_proxied_udp\r\n", .blocked = true},
      {.output = "    WebRtcIPHandling    REG_SZ    DISABLE_NON_PROXIED_UDP\r\n", .blocked = true},
      {.output = "    WebRtcIPHandling    REG_SZ    default_public_interface_only\r\n"},
      {.output = "    WebRtcIPHandling    REG_SZ    disable_non_proxied"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(output_names_bbr(row.output), row.bbr) << row.output;
    EXPECT_EQ(output_blocks_webrtc(row.output), row.blocked) << row.output;
  }
}

// The tuning script sets what the check reads back: the congestion
// provider the check accepts, and the policy value it accepts under the
// machine-wide key of every browser it asks about.
TEST(DefaultsVerdicts, TheTuningScriptSetsWhatTheCheckReads) {
  const std::vector<std::string> lines = script_files::lines_of(APPLY_TUNING_SCRIPT);
  // Stops with the script's path; otherwise an empty list would show up below as counts of 0 with
  // no hint of the cause.
  ASSERT_FALSE(lines.empty()) << script_files::path_of(APPLY_TUNING_SCRIPT);
  // The same string goes into the expected script line and into the output given to the verdict,
  // which ties the two together. The policy value below is used the same way.
  const std::string provider = "BBR2";
  EXPECT_EQ(script_files::count_lines(
                lines, "netsh int tcp set supplemental Template=Internet CongestionProvider=" +
                           provider),
            1u);
  EXPECT_TRUE(output_names_bbr("Congestion Control Provider : " + provider));
  const std::string value = "disable_non_proxied_udp";
  EXPECT_TRUE(output_blocks_webrtc("    WebRtcIPHandling    REG_SZ    " + value + "\r\n"));
  // Goes through the check's own table, so a browser added there fails here until the script has
  // its line, exactly once.
  for (const BrowserPolicy& browser : BROWSER_POLICIES) {
    EXPECT_EQ(script_files::count_lines(lines, "reg add \"" + std::string(POLICY_HIVE_PREFIXES[0]) +
                                                   browser.key +
                                                   "\" /v WebRtcIPHandling /t REG_SZ /d " + value +
                                                   " /f"),
              1u)
        << browser.browser;
  }
}

// A scripted machine: the congestion output, and per registry key the
// policy value it holds ("" for none). Records every command line.
struct FakeMachine {
  std::string congestion;
  std::map<std::string, std::string> policies;
  // Shared by both queries, which is how the order between the congestion line and the registry
  // lines can be seen.
  std::vector<std::string> lines;

  // The returned function keeps a pointer to this machine, so the machine has to outlive it.
  CapturedQuery cc() {
    return [this](const std::string& line) {
      lines.push_back(line);
      return congestion;
    };
  }
  CapturedQuery webrtc() {
    return [this](const std::string& line) {
      lines.push_back(line);
      for (const auto& [key, value] : policies) {
        // The key is looked for with its quotes, so it must be the whole quoted key and not just
        // the start of a longer one. An empty value falls through to the error answer, like a key
        // that is not there.
        if (line.find("\"" + key + "\"") != std::string::npos && !value.empty()) {
          return "    WebRtcIPHandling    REG_SZ    " + value + "\r\n";
        }
      }
      return std::string("ERROR: The system was unable to find the specified registry key or value.\r\n");
    };
  }
};

// The file names here and in reg_line must be those handed to network_defaults_hold below, or no
// recorded line would match.
std::string cc_line() { return congestion_query_line("C:\\q\\enforce-cc.txt"); }
std::string reg_line(const char* hive, const char* key) {
  return webrtc_query_line(hive, key, "C:\\q\\enforce-webrtc.txt");
}

// A browser passes when either hive holds the value, and fails when neither does. Both hives are
// asked even if the first already has it, so a browser costs two queries. With Edge set to another
// value that makes 1 + 2 + 2 = 5 lines, and Brave is not reached.
TEST(DefaultsCheck, QueriesInOrderAndStopsAtTheFirstLeakingBrowser) {
  const char* hklm = "HKLM\\SOFTWARE\\";
  const char* hkcu = "HKCU\\Software\\";
  const char* chrome = "Policies\\Google\\Chrome";
  const char* edge = "Policies\\Microsoft\\Edge";
  const char* brave = "Policies\\BraveSoftware\\Brave";
  const std::string udp = "disable_non_proxied_udp";
  // The full run: one congestion query, then three browsers with two hives each, seven lines in
  // all.
  auto all_reg = [&] {
    return std::vector<std::string>{cc_line(),
                                    reg_line(hklm, chrome), reg_line(hkcu, chrome),
                                    reg_line(hklm, edge),   reg_line(hkcu, edge),
                                    reg_line(hklm, brave),  reg_line(hkcu, brave)};
  };
  struct Row {
    const char* name;
    std::string congestion;
    // Keyed by hive prefix and key joined, the form in which they appear in the command line.
    std::map<std::string, std::string> policies;
    bool hold;
    std::vector<std::string> lines;
  } rows[] = {
      {"all blocked under HKLM",
       "Congestion Control Provider : bbr2",
       {{std::string(hklm) + chrome, udp}, {std::string(hklm) + edge, udp},
        {std::string(hklm) + brave, udp}},
       true,
       all_reg()},
      {"policies only under HKCU count",
       "Congestion Control Provider : BBR2",
       {{std::string(hkcu) + chrome, udp}, {std::string(hkcu) + edge, udp},
        {std::string(hkcu) + brave, udp}},
       true,
       all_reg()},
      {"no BBR: no registry query at all",
       "Congestion Control Provider : cubic",
       {{std::string(hklm) + chrome, udp}},
       false,
       {cc_line()}},
      {"unreadable netsh output is drift", "", {}, false, {cc_line()}},
      {"Chrome leaking stops before Edge",
       "bbr2",
       {{std::string(hklm) + edge, udp}, {std::string(hklm) + brave, udp}},
       false,
       {cc_line(), reg_line(hklm, chrome), reg_line(hkcu, chrome)}},
      {"another value is drift",
       "bbr2",
       {{std::string(hklm) + chrome, udp}, {std::string(hklm) + edge, "default"},
        {std::string(hklm) + brave, udp}},
       false,
       {cc_line(), reg_line(hklm, chrome), reg_line(hkcu, chrome), reg_line(hklm, edge),
        reg_line(hkcu, edge)}},
      {"Brave leaking is the last asked",
       "bbr2",
       {{std::string(hklm) + chrome, udp}, {std::string(hkcu) + edge, udp}},
       false,
       all_reg()},
  };
  for (Row& row : rows) {
    // Made anew for each row, so the recorded lines start empty.
    FakeMachine machine{row.congestion, row.policies, {}};
    EXPECT_EQ(network_defaults_hold("C:\\q\\enforce-cc.txt", "C:\\q\\enforce-webrtc.txt",
                                    machine.cc(), machine.webrtc()),
              row.hold)
        << row.name;
    EXPECT_EQ(machine.lines, row.lines) << row.name;
  }
}

TEST(DefaultsCheck, EachQueryGetsItsOwnFile) {
  std::vector<std::string> cc_lines, webrtc_lines;
  // The result is not looked at. Both fakes give passing answers so that the check does not stop
  // early and all its lines are recorded.
  network_defaults_hold(
      "CC", "WEB",
      [&](const std::string& line) { return cc_lines.push_back(line), std::string("bbr2"); },
      [&](const std::string& line) {
        // The comma records the line first and then returns the string. The bare value, without
        // reg's columns, is enough for the verdict.
        return webrtc_lines.push_back(line), std::string("disable_non_proxied_udp");
      });
  ASSERT_EQ(cc_lines.size(), 1u);
  EXPECT_NE(cc_lines[0].find("> \"CC\" 2>&1"), std::string::npos);
  // Three browsers times two hives.
  ASSERT_EQ(webrtc_lines.size(), 6u);
  for (const std::string& line : webrtc_lines) {
    EXPECT_NE(line.find("> \"WEB\" 2>&1"), std::string::npos) << line;
  }
}

// The limit is 1800 s and is included: 1799 s after the last prompt it is not due, at 1800 it is.
// A last time of 0 needs no special case, as any present-day clock is far more than 1800 past it.
// A clock set back gives a negative difference and no prompt.
TEST(DefaultsCooldown, PromptsAgainOnlyAfterThirtyMinutes) {
  struct Row {
    std::int64_t now, last;
    bool due;
  } rows[] = {
      {1700000000, 0, true},  // the first drift after a start
      {0, 0, false},          // a clock at the epoch: nothing to tell apart
      {1800, 0, true},
      {1700000600, 1700000000, false},  // 10 minutes later
      {1700001799, 1700000000, false},
      {1700001800, 1700000000, true},
      {1700001860, 1700000000, true},   // 31 minutes later
      {1699990000, 1700000000, false},  // clock set back
      {INT64_MAX, 0, true},
      {INT64_MAX, INT64_MAX, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(tuning_prompt_due(row.now, row.last), row.due) << row.now << " " << row.last;
  }
}

}  // namespace
}  // namespace qw
