/*
 * Builds PowerShell command lines that find node.exe processes by their command line and either
 * save their ids or stop them. Text is escaped from the inside out: entries for the regular
 * expression, then entries and path for the single-quoted string, then the whole script for the
 * -Command argument. Each layer is undone in the reverse order, so the steps cannot be swapped.
 */
#include "tray/guard/ps_queries.hpp"

#include "core/quoting.hpp"

namespace qw {
namespace {

constexpr std::string_view REGEX_SYNTAX = "^$\\.*+?()[]{}|";

std::string ps_literal(std::string_view text) { return "'" + escape_for_ps_single_quotes(text) + "'"; }

std::string node_query(const std::vector<std::string>& entries) {
  return "Get-CimInstance Win32_Process | Where-Object { $_.Name -eq 'node.exe' -and "
         "$_.CommandLine -match 'claude-code' " +
         exclusion_filter(entries) + "}";
}

std::string powershell_line(const std::string& script) {
  return "powershell -NoProfile -Command " + quote_crt_argument_always(script);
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
  // An empty pattern matches every string, so -notmatch '' would leave no process to find.
  if (entries.empty()) return {};
  std::string alternatives;
  for (const std::string& entry : entries) {
    if (!alternatives.empty()) alternatives += '|';
    alternatives += regex_literal(entry);
  }
  // Entries a.b and c give -and $_.CommandLine -notmatch 'a\.b|c' plus a space before the closing
  // brace.
  return "-and $_.CommandLine -notmatch " + ps_literal(alternatives) + " ";
}

std::string pid_file_command_line(const std::vector<std::string>& entries, std::string_view path) {
  std::string forward(path);
  for (char& c : forward) {
    if (c == '\\') c = '/';
  }
  // -LiteralPath: brackets in a folder's name are not a wildcard pattern.
  return powershell_line("(" + node_query(entries) + ").ProcessId | Set-Content -LiteralPath " +
                         ps_literal(forward));
}

std::string slow_kill_node_command_line(const std::vector<std::string>& entries) {
  // SilentlyContinue keeps a process that ended after the query from printing an error.
  return powershell_line(node_query(entries) +
                         " | ForEach-Object { Stop-Process -Id $_.ProcessId -Force "
                         "-ErrorAction SilentlyContinue }");
}

}  // namespace qw
