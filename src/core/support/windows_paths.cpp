// Windows path rules on UTF-8 text.
#include "core/support/windows_paths.hpp"

#include "core/support/windows_paths_rules.hpp"

namespace qw {

std::size_t path_root_length(std::string_view path) { return path_rules::root_length(path); }
std::string join_path(std::string_view folder, std::string_view name) {
  return path_rules::join(folder, name);
}
std::optional<std::string> parent_folder(std::string_view path) { return path_rules::parent(path); }
std::string strip_trailing_separators(std::string_view path) {
  return path_rules::strip_trailing(path);
}
std::vector<std::string> folder_chain(std::string_view path) { return path_rules::chain(path); }

}  // namespace qw
