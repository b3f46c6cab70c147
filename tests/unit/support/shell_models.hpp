// Models of the layers a Windows command line passes through, for tests of
// the quoting: the C runtime's argv rules, cmd.exe's /c parsing, and
// PowerShell's single-quoted -ArgumentList items.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace qw::shell_models {

// The C runtime's argument rules (as CommandLineToArgvW for arguments after
// the first): 2n backslashes + quote give n backslashes and toggle quoting,
// 2n+1 give n and a literal quote, other backslashes are literal.
inline std::vector<std::string> crt_split(const std::string& line) {
  std::vector<std::string> args;
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      std::size_t slashes = 0;
      while (i < line.size() && line[i] == '\\') ++slashes, ++i;
      if (i < line.size() && line[i] == '"') {
        arg.append(slashes / 2, '\\');
        if (slashes % 2 == 1) {
          arg += '"';
        } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          arg += '"';
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        arg.append(slashes, '\\');
        if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) arg += line[i++];
      }
    }
    args.push_back(arg);
  }
  return args;
}

// cmd.exe on a /c command line: %name% expands only for a defined variable
// (with :modifiers the base name decides), an undefined reference stays
// literal and scanning resumes at its closing %; then carets escape the next
// character outside quotes, quotes toggle quote mode, and an unquoted & ends
// a command. Unquoted | < > are recorded as redirections (a fault here).
struct CmdResult {
  std::vector<std::string> commands;
  bool redirected = false;
};

inline CmdResult cmd_run(const std::string& line, const std::map<std::string, std::string>& env) {
  std::string expanded;
  for (std::size_t i = 0; i < line.size();) {
    if (line[i] != '%') {
      expanded += line[i++];
      continue;
    }
    const std::size_t close = line.find('%', i + 1);
    if (close == std::string::npos) {
      expanded += line.substr(i);
      break;
    }
    const std::string name = line.substr(i + 1, close - i - 1);
    const std::string base = name.substr(0, name.find(':'));
    const auto hit = env.find(base);
    if (hit != env.end() && !name.empty()) {
      expanded += hit->second;
      i = close + 1;
    } else {
      expanded += '%' + name;
      i = close;
    }
  }
  CmdResult result;
  std::string current;
  bool quoted = false;
  for (std::size_t i = 0; i < expanded.size(); ++i) {
    const char c = expanded[i];
    if (c == '"') quoted = !quoted;
    if (!quoted && c == '^' && i + 1 < expanded.size()) {
      current += expanded[++i];
    } else if (!quoted && c == '&') {
      result.commands.push_back(current);
      current.clear();
    } else {
      if (!quoted && (c == '|' || c == '<' || c == '>')) result.redirected = true;
      current += c;
    }
  }
  result.commands.push_back(current);
  return result;
}

// Start-Process -FilePath 'cmd.exe' -ArgumentList 'a','b': the single-quoted
// items (any of ' and U+2018..U+201B quote; a doubled one is one literal),
// joined with blanks.
inline bool is_ps_quote(const std::string& s, std::size_t i, std::size_t& len) {
  if (s[i] == '\'') return len = 1, true;
  if (s.size() - i >= 3 && static_cast<unsigned char>(s[i]) == 0xE2 &&
      static_cast<unsigned char>(s[i + 1]) == 0x80 && static_cast<unsigned char>(s[i + 2]) >= 0x98 &&
      static_cast<unsigned char>(s[i + 2]) <= 0x9B) {
    return len = 3, true;
  }
  return false;
}

inline std::vector<std::string> ps_single_quoted_items(const std::string& s, std::size_t from) {
  std::vector<std::string> items;
  std::size_t i = from, len = 0;
  while (i < s.size()) {
    if (!is_ps_quote(s, i, len)) return {};
    i += len;
    std::string item;
    while (true) {
      if (i >= s.size()) return {};
      std::size_t qlen = 0;
      if (is_ps_quote(s, i, qlen)) {
        std::size_t next = 0;
        if (i + qlen < s.size() && is_ps_quote(s, i + qlen, next)) {
          item += s.substr(i + qlen, next);
          i += qlen + next;
          continue;
        }
        i += qlen;
        break;
      }
      item += s[i++];
    }
    items.push_back(item);
    if (i < s.size()) {
      if (s[i] != ',') return {};
      ++i;
    }
  }
  return items;
}

}  // namespace qw::shell_models
