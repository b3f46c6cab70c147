#include "tray/apps/ps_queries.hpp"

#include "core/support/quoting.hpp"
#include "core/support/text.hpp"

namespace qw {
namespace {

constexpr std::string_view REGEX_SYNTAX = "^$\\.*+?()[]{}|";

std::string ps_literal(std::string_view text) { return "'" + escape_for_ps_single_quotes(text) + "'"; }

std::string powershell_line(const std::string& script) {
  return "powershell -NoProfile -Command " + quote_crt_argument_always(script);
}

// "$_.Name -eq '{image}' -and $_.CommandLine -match '{marker}'" for each
// marked entry of an image that no entry names alone; an image's name holds
// no quote (the list refuses it).
std::vector<std::string> marked_clauses(const GuardedApps& apps) {
  std::vector<std::string> clauses;
  for (const GuardedApp& app : apps.apps) {
    if (app.marker.empty() || classify_image(apps, app.image) != MatchedImage::Marked) continue;
    clauses.push_back(concat({"$_.Name -eq ", ps_literal(app.image), " -and $_.CommandLine -match ",
                              ps_literal(regex_literal(app.marker))}));
  }
  return clauses;
}

std::optional<std::string> marked_query(const GuardedApps& apps,
                                        const std::vector<std::string>& entries) {
  const std::vector<std::string> clauses = marked_clauses(apps);
  if (clauses.empty()) return std::nullopt;
  std::string condition;
  if (clauses.size() == 1) {
    condition = clauses[0];
  } else {
    // -and and -or bind alike, left to right: the alternatives go in brackets.
    for (const std::string& clause : clauses) {
      condition += condition.empty() ? "((" : ") -or (";
      condition += clause;
    }
    condition += "))";
  }
  return concat({"Get-CimInstance Win32_Process | Where-Object { ", condition, " ",
                 exclusion_filter(entries), "}"});
}

std::string node_query(const std::vector<std::string>& entries) {
  return *marked_query(default_guarded_apps(), entries);
}

std::string pid_file_line(const std::string& query, std::string_view path) {
  std::string forward(path);
  for (char& c : forward) {
    if (c == '\\') c = '/';
  }
  // -LiteralPath: brackets in a folder's name are not a wildcard pattern.
  return powershell_line("(" + query + ").ProcessId | Set-Content -LiteralPath " +
                         ps_literal(forward));
}

std::string slow_kill_line(const std::string& query) {
  return powershell_line(query +
                         " | ForEach-Object { Stop-Process -Id $_.ProcessId -Force "
                         "-ErrorAction SilentlyContinue }");
}

bool bare_image(std::string_view image) {
  for (const char c : image) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == '_';
    if (!plain) return false;
  }
  return true;
}


}  // namespace

std::string regex_literal(std::string_view entry) {
  std::string out;
  for (const char c : entry) {
    if (REGEX_SYNTAX.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

std::string exclusion_filter(const std::vector<std::string>& entries) {
  if (entries.empty()) return {};
  std::string alternatives;
  for (const std::string& entry : entries) {
    if (!alternatives.empty()) alternatives += '|';
    alternatives += regex_literal(entry);
  }
  return "-and $_.CommandLine -notmatch " + ps_literal(alternatives) + " ";
}

std::string pid_file_command_line(const std::vector<std::string>& entries, std::string_view path) {
  return pid_file_line(node_query(entries), path);
}

std::string slow_kill_node_command_line(const std::vector<std::string>& entries) {
  return slow_kill_line(node_query(entries));
}

std::optional<std::string> pid_file_command_line(const GuardedApps& apps,
                                                 const std::vector<std::string>& entries,
                                                 std::string_view path) {
  const std::optional<std::string> query = marked_query(apps, entries);
  if (!query) return std::nullopt;
  return pid_file_line(*query, path);
}

std::optional<std::string> slow_kill_marked_command_line(const GuardedApps& apps,
                                                         const std::vector<std::string>& entries) {
  const std::optional<std::string> query = marked_query(apps, entries);
  if (!query) return std::nullopt;
  return slow_kill_line(*query);
}

std::vector<std::string> slow_kill_named_command_lines(const GuardedApps& apps) {
  std::vector<std::string> lines;
  for (const GuardedApp& app : apps.apps) {
    if (!app.marker.empty()) continue;
    // The list allows blanks and brackets in a name, never a quote.
    const bool bare = bare_image(app.image);
    lines.push_back(concat({"cmd.exe /c taskkill /F /T /IM ", bare ? "" : "\"", app.image, bare ? "" : "\""}));
  }
  return lines;
}

}  // namespace qw
