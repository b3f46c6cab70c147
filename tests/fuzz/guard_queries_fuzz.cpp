// The guard's PowerShell queries, which carry the exclusion entries of
// QUILLON_WATCH_KILL_EXCLUDE and the program folder's path. Both come from
// UTF-16, so the input is valid UTF-8 without NUL. Oracles: the models of
// the C runtime and of PowerShell's single-quoted strings, and a reader of
// .NET regular expressions that takes only escaped literals: every entry and
// the path must come back unchanged, and each entry must be a plain
// substring to -notmatch.
#include <fuzzer/FuzzedDataProvider.h>

#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "shell_models.hpp"
#include "tray/guard/matched_apps.hpp"
#include "tray/guard/ps_queries.hpp"

namespace {

using Argv = std::vector<std::string>;

struct Quoted {
  std::string text;
  std::size_t end;  // just after the closing quote
};

// A PowerShell single-quoted string at s[at]: any of the five quote
// characters opens and closes it, two in a row are one literal.
std::optional<Quoted> read_single_quoted(const std::string& s, std::size_t at) {
  std::size_t len = 0;
  if (at >= s.size() || !qw::shell_models::is_ps_quote(s, at, len)) return std::nullopt;
  std::size_t i = at + len;
  std::string text;
  while (i < s.size()) {
    std::size_t q = 0;
    if (qw::shell_models::is_ps_quote(s, i, q)) {
      std::size_t next = 0;
      if (i + q < s.size() && qw::shell_models::is_ps_quote(s, i + q, next)) {
        text += s.substr(i + q, next);
        i += q + next;
        continue;
      }
      return Quoted{text, i + q};
    }
    text += s[i++];
  }
  return std::nullopt;
}

// The alternatives of a pattern made only of literals: a backslash may
// stand only before a syntax character, which it makes literal; any other
// syntax character but the separating | would be a fault.
std::optional<std::vector<std::string>> literal_alternatives(std::string_view pattern) {
  constexpr std::string_view syntax = "^$\\.*+?()[]{}|#";
  std::vector<std::string> alternatives(1);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\') {
      if (i + 1 >= pattern.size() || syntax.find(pattern[i + 1]) == std::string_view::npos) return std::nullopt;
      alternatives.back() += pattern[++i];
    } else if (c == '|') {
      alternatives.emplace_back();
    } else if (syntax.find(c) != std::string_view::npos && c != ']' && c != '}' && c != '#') {
      return std::nullopt;
    } else {
      alternatives.back() += c;
    }
  }
  return alternatives;
}

bool starts_with_at(const std::string& s, std::size_t at, std::string_view head) {
  return s.compare(at, head.size(), head) == 0;
}

// The script of "powershell -NoProfile -Command <script>".
std::string script_of(const std::string& line) {
  const Argv argv = qw::shell_models::crt_split(line);
  QW_FUZZ_CHECK(argv.size() == 4 && argv[0] == "powershell" && argv[1] == "-NoProfile" &&
                argv[2] == "-Command");
  return argv[3];
}

// The node.exe filter at s[at]; returns where it ends.
std::size_t check_node_query(const std::string& s, std::size_t at, const std::vector<std::string>& entries) {
  const std::string head =
      "Get-CimInstance Win32_Process | Where-Object { $_.Name -eq 'node.exe' -and "
      "$_.CommandLine -match 'claude-code' ";
  QW_FUZZ_CHECK(starts_with_at(s, at, head));
  at += head.size();
  if (!entries.empty()) {
    const std::string notmatch = "-and $_.CommandLine -notmatch ";
    QW_FUZZ_CHECK(starts_with_at(s, at, notmatch));
    const auto pattern = read_single_quoted(s, at + notmatch.size());
    QW_FUZZ_CHECK(pattern);
    QW_FUZZ_CHECK(literal_alternatives(pattern->text) == entries);
    at = pattern->end;
    QW_FUZZ_CHECK(starts_with_at(s, at, " "));
    at += 1;
  }
  QW_FUZZ_CHECK(starts_with_at(s, at, "}"));
  return at + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string folder = qw::fuzz::as_windows_text(in.ConsumeRandomLengthString(80));
  const std::string value = qw::fuzz::as_windows_text(in.ConsumeRemainingBytesAsString());
  const std::vector<std::string> entries = qw::parse_kill_exclusions(value);
  const std::string path = folder + "\\claude-pids.txt";

  const std::string pid_script = script_of(qw::pid_file_command_line(entries, path));
  QW_FUZZ_CHECK(starts_with_at(pid_script, 0, "("));
  std::size_t at = check_node_query(pid_script, 1, entries);
  const std::string tail = ").ProcessId | Set-Content -LiteralPath ";
  QW_FUZZ_CHECK(starts_with_at(pid_script, at, tail));
  const auto target = read_single_quoted(pid_script, at + tail.size());
  std::string forward = path;
  for (char& c : forward) c = c == '\\' ? '/' : c;
  QW_FUZZ_CHECK(target && target->text == forward && target->end == pid_script.size());

  const std::string kill_script = script_of(qw::slow_kill_node_command_line(entries));
  at = check_node_query(kill_script, 0, entries);
  QW_FUZZ_CHECK(kill_script.substr(at) ==
                " | ForEach-Object { Stop-Process -Id $_.ProcessId -Force -ErrorAction SilentlyContinue }");
  return 0;
}
