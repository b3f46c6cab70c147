// Windows path rules on UTF-16 text, in an object of its own so that a
// program using one kind does not carry the other.
#include "core/support/windows_paths.hpp"
#include "core/support/windows_paths_rules.hpp"

namespace qw {

std::size_t path_root_length(std::wstring_view path) { return path_rules::root_length(path); }
std::wstring join_path(std::wstring_view folder, std::wstring_view name) {
  return path_rules::join(folder, name);
}
std::optional<std::wstring> parent_folder(std::wstring_view path) {
  return path_rules::parent(path);
}
std::wstring strip_trailing_separators(std::wstring_view path) {
  return path_rules::strip_trailing(path);
}
std::vector<std::wstring> folder_chain(std::wstring_view path) { return path_rules::chain(path); }

}  // namespace qw
