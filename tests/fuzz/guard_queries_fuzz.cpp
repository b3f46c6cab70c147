// The guard's PowerShell queries, which carry the exclusion entries of
// QUILLON_WATCH_KILL_EXCLUDE, the program folder's path and the markers and
// image names of guarded-apps.txt. Both come from
// UTF-16, so the input is valid UTF-8 without NUL. Oracles: the models of
// the C runtime and of PowerShell's single-quoted strings, and a reader of
// .NET regular expressions that takes only escaped literals: every entry and
// the path must come back unchanged, and each entry must be a plain
// substring to -notmatch.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "shell_models.hpp"
#include "tray/apps/matched_apps.hpp"
#include "tray/apps/ps_queries.hpp"
#include "tray/base/guarded_apps.hpp"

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

// A list's marked query at s[at]: each marked entry's image and marker come
// back unchanged, the marker a plain substring; returns where it ends.
std::size_t check_marked_query(const std::string& s, std::size_t at, const qw::GuardedApps& apps) {
  std::vector<const qw::GuardedApp*> marked;
  for (const qw::GuardedApp& app : apps.apps) {
    if (!app.marker.empty() && qw::classify_image(apps, std::string_view(app.image)) == qw::MatchedImage::Marked) {
      marked.push_back(&app);
    }
  }
  const std::string head = "Get-CimInstance Win32_Process | Where-Object { ";
  QW_FUZZ_CHECK(starts_with_at(s, at, head));
  at += head.size();
  const bool grouped = marked.size() > 1;
  for (std::size_t i = 0; i < marked.size(); ++i) {
    const std::string open = !grouped ? "" : i == 0 ? "((" : ") -or (";
    QW_FUZZ_CHECK(starts_with_at(s, at, open + "$_.Name -eq "));
    const auto image = read_single_quoted(s, at + open.size() + 12);
    QW_FUZZ_CHECK(image && image->text == marked[i]->image);
    const std::string match = " -and $_.CommandLine -match ";
    QW_FUZZ_CHECK(starts_with_at(s, image->end, match));
    const auto pattern = read_single_quoted(s, image->end + match.size());
    QW_FUZZ_CHECK(pattern);
    QW_FUZZ_CHECK(literal_alternatives(pattern->text) == std::vector<std::string>{marked[i]->marker});
    at = pattern->end;
  }
  if (grouped) {
    QW_FUZZ_CHECK(starts_with_at(s, at, "))"));
    at += 2;
  }
  QW_FUZZ_CHECK(starts_with_at(s, at, " "));
  return at + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string folder = qw::fuzz::as_windows_text(in.ConsumeRandomLengthString(80));
  const std::string list = qw::fuzz::as_windows_text(in.ConsumeRandomLengthString(200));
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

  const qw::GuardedAppsFile apps = qw::parse_guarded_apps(list);
  const auto marked_kill = qw::slow_kill_marked_command_line(apps, {});
  const bool any_marked = std::any_of(apps.apps.begin(), apps.apps.end(), [&](const qw::GuardedApp& app) {
    return qw::classify_image(apps, std::string_view(app.image)) == qw::MatchedImage::Marked;
  });
  QW_FUZZ_CHECK(marked_kill.has_value() == any_marked);
  if (marked_kill) {
    const std::string script = script_of(*marked_kill);
    at = check_marked_query(script, 0, apps);
    QW_FUZZ_CHECK(script.substr(at) ==
                  "} | ForEach-Object { Stop-Process -Id $_.ProcessId -Force -ErrorAction SilentlyContinue }");
  }
  // taskkill gets each name as one argument, as cmd.exe and the C runtime split it.
  for (const std::string& line : qw::slow_kill_named_command_lines(apps)) {
    const Argv argv = qw::shell_models::crt_split(line);
    QW_FUZZ_CHECK(argv.size() == 7 && argv[0] == "cmd.exe" && argv[5] == "/IM");
    bool listed = false;
    for (const qw::GuardedApp& app : apps.apps) listed = listed || (app.marker.empty() && app.image == argv[6]);
    QW_FUZZ_CHECK(listed);
  }
  return 0;
}
