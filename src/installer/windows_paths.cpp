/*
 * Splits and joins Windows paths purely as text, without asking the file system. path_root_length
 * finds the prefix that must not be cut, and the other functions use it as their lower bound when
 * they strip, climb or list folders. Both slashes count as separators on input; a joined path gets
 * a backslash.
 */
#include "installer/windows_paths.hpp"

#include "core/text.hpp"

namespace qw {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// From start, past one component and the separator after it, if any.
std::size_t past_component(std::string_view path, std::size_t start) {
  std::size_t i = start;
  while (i < path.size() && !is_separator(path[i])) ++i;
  return i < path.size() ? i + 1 : i;
}

// "\\server\share\" (or \\?\UNC\server\share\) from the server's offset.
std::size_t share_root(std::string_view path, std::size_t server) {
  return past_component(path, past_component(path, server));
}

// The separator belongs to the root if there is one: "C:\x" gives 3, "C:x" gives 2.
std::size_t drive_root(std::string_view path, std::size_t at) {
  return at + 2 + (path.size() > at + 2 && is_separator(path[at + 2]) ? 1 : 0);
}

bool has_drive(std::string_view path, std::size_t at) {
  return path.size() >= at + 2 && is_drive_letter(path[at]) && path[at + 1] == ':';
}

}  // namespace

std::size_t path_root_length(std::string_view path) {
  const bool two_separators = path.size() >= 2 && is_separator(path[0]) && is_separator(path[1]);
  // Tested before plain shares, or the "?" or "." would be taken for a server name.
  if (two_separators && path.size() >= 4 && (path[2] == '?' || path[2] == '.') &&
      is_separator(path[3])) {
    if (path.size() >= 8 && iequals_ascii(path.substr(4, 3), "UNC") && is_separator(path[7])) {
      // For "\\?\UNC\srv\sh\d" the server starts at 8 and the root ends after the share's
      // separator, at 15.
      return share_root(path, 8);
    }
    if (has_drive(path, 4)) return drive_root(path, 4);
    return past_component(path, 4);  // \\?\Volume{…}\ and other devices
  }
  if (two_separators) return share_root(path, 2);
  if (has_drive(path, 0)) return drive_root(path, 0);
  return !path.empty() && is_separator(path[0]) ? 1 : 0;
}

// "C:\a" and "x" give "C:\a\x", while an empty folder gives just "x".
std::string join_path(std::string_view folder, std::string_view name) {
  std::string out(folder);
  // Only a bare drive takes the name directly ("C:x" is in that drive's
  // current folder); a share root without its last separator needs one.
  const bool bare_drive = !out.empty() && out.back() == ':' && path_root_length(out) == out.size();
  const bool needs_separator = !out.empty() && !is_separator(out.back()) && !bare_drive;
  if (needs_separator) out += '\\';
  out += name;
  return out;
}

std::string strip_trailing_separators(std::string_view path) {
  // Stopping at the root keeps "C:\" whole; without its separator it would mean the drive's
  // current folder.
  const std::size_t root = path_root_length(path);
  std::size_t end = path.size();
  while (end > root && is_separator(path[end - 1])) --end;
  return std::string(path.substr(0, end));
}

std::optional<std::string> parent_folder(std::string_view path) {
  const std::size_t root = path_root_length(path);
  const std::string whole = strip_trailing_separators(path);
  std::size_t cut = whole.size();
  while (cut > root && !is_separator(whole[cut - 1])) --cut;
  if (cut == whole.size()) return std::nullopt;  // a root, or nothing
  if (cut == root) {
    if (root == 0) return std::nullopt;  // a bare name
    return whole.substr(0, root);
  }
  // For "C:\a\b" the cut lands at 5, after the separator, so "C:\a\" is stripped to "C:\a".
  return strip_trailing_separators(std::string_view(whole).substr(0, cut));
}

// Lists parents before children, so folders can be created in this order: "C:\a\b" gives "C:\a",
// then "C:\a\b". The root itself is not listed.
std::vector<std::string> folder_chain(std::string_view path) {
  std::vector<std::string> chain;
  const std::size_t root = path_root_length(path);
  const std::string whole = strip_trailing_separators(path);
  // Starting one past the root keeps i - 1 in range, and looking back lets a doubled separator
  // yield one entry.
  for (std::size_t i = root + 1; i < whole.size(); ++i) {
    if (is_separator(whole[i]) && !is_separator(whole[i - 1])) chain.push_back(whole.substr(0, i));
  }
  if (whole.size() > root) chain.push_back(whole);
  return chain;
}

}  // namespace qw
