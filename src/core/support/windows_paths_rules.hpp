// The rules of core/support/windows_paths.hpp for either kind of character.
// Only its two sources include this: each program links the kind it uses.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/case_fold.hpp"

namespace qw::path_rules {

template <class Char>
using View = std::basic_string_view<Char>;
template <class Char>
using Text = std::basic_string<Char>;

template <class Char>
bool is_separator(Char c) {
  return c == Char('\\') || c == Char('/');
}

template <class Char>
bool is_drive_letter(Char c) {
  return (c >= Char('A') && c <= Char('Z')) || (c >= Char('a') && c <= Char('z'));
}

// "UNC" in any case of ASCII letters.
template <class Char>
bool is_unc_word(View<Char> word) {
  const char* unc = "unc";
  if (word.size() != 3) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    if (fold_ascii(word[i]) != Char(unc[i])) return false;
  }
  return true;
}

// From start, past one component and the separator after it, if any.
template <class Char>
std::size_t past_component(View<Char> path, std::size_t start) {
  std::size_t i = start;
  while (i < path.size() && !is_separator(path[i])) ++i;
  return i < path.size() ? i + 1 : i;
}

// "\\server\share\" (or \\?\UNC\server\share\) from the server's offset.
template <class Char>
std::size_t share_root(View<Char> path, std::size_t server) {
  return past_component(path, past_component(path, server));
}

template <class Char>
std::size_t drive_root(View<Char> path, std::size_t at) {
  return at + 2 + (path.size() > at + 2 && is_separator(path[at + 2]) ? 1 : 0);
}

template <class Char>
bool has_drive(View<Char> path, std::size_t at) {
  return path.size() >= at + 2 && is_drive_letter(path[at]) && path[at + 1] == Char(':');
}

template <class Char>
std::size_t root_length(View<Char> path) {
  const bool two_separators = path.size() >= 2 && is_separator(path[0]) && is_separator(path[1]);
  if (two_separators && path.size() >= 4 && (path[2] == Char('?') || path[2] == Char('.')) &&
      is_separator(path[3])) {
    if (path.size() >= 8 && is_unc_word(path.substr(4, 3)) && is_separator(path[7])) {
      return share_root(path, 8);
    }
    if (has_drive(path, 4)) return drive_root(path, 4);
    return past_component(path, 4);  // \\?\Volume{…}\ and other devices
  }
  if (two_separators) return share_root(path, 2);
  if (has_drive(path, 0)) return drive_root(path, 0);
  return !path.empty() && is_separator(path[0]) ? 1 : 0;
}

template <class Char>
Text<Char> join(View<Char> folder, View<Char> name) {
  Text<Char> out(folder);
  // Only a bare drive takes the name directly ("C:x" is in that drive's
  // current folder); a share root without its last separator needs one.
  const bool bare_drive =
      !out.empty() && out.back() == Char(':') && root_length(View<Char>(out)) == out.size();
  const bool needs_separator = !out.empty() && !is_separator(out.back()) && !bare_drive;
  if (needs_separator) out += Char('\\');
  out += name;
  return out;
}

template <class Char>
Text<Char> strip_trailing(View<Char> path) {
  const std::size_t root = root_length(path);
  std::size_t end = path.size();
  while (end > root && is_separator(path[end - 1])) --end;
  return Text<Char>(path.substr(0, end));
}

template <class Char>
std::optional<Text<Char>> parent(View<Char> path) {
  const std::size_t root = root_length(path);
  const Text<Char> whole = strip_trailing(path);
  std::size_t cut = whole.size();
  while (cut > root && !is_separator(whole[cut - 1])) --cut;
  if (cut == whole.size()) return std::nullopt;  // a root, or nothing
  if (cut == root) {
    if (root == 0) return std::nullopt;  // a bare name
    return whole.substr(0, root);
  }
  return strip_trailing(View<Char>(whole).substr(0, cut));
}

template <class Char>
std::vector<Text<Char>> chain(View<Char> path) {
  std::vector<Text<Char>> folders;
  const std::size_t root = root_length(path);
  const Text<Char> whole = strip_trailing(path);
  for (std::size_t i = root + 1; i < whole.size(); ++i) {
    if (is_separator(whole[i]) && !is_separator(whole[i - 1]))
      folders.push_back(whole.substr(0, i));
  }
  if (whole.size() > root) folders.push_back(whole);
  return folders;
}

}  // namespace qw::path_rules
