// Windows path text, worked on without the host's path rules: both
// separators, drive roots, UNC shares and \\?\ prefixes. Each function takes
// UTF-8 text (names from command lines and dialogs) or UTF-16 text (names
// from the system, which need not survive a trip through UTF-8).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

// Length of the root: "C:\" 3, "C:" 2, "\" 1, "\\server\share\" all of it,
// "\\?\C:\" 7; 0 for a relative path.
std::size_t path_root_length(std::string_view path);
std::size_t path_root_length(std::wstring_view path);
// folder and name with one separator between them; name alone for an empty
// folder.
std::string join_path(std::string_view folder, std::string_view name);
std::wstring join_path(std::wstring_view folder, std::wstring_view name);
// The folder holding the last component; none for a bare name or a root.
std::optional<std::string> parent_folder(std::string_view path);
std::optional<std::wstring> parent_folder(std::wstring_view path);
// Trailing separators dropped, a root kept whole.
std::string strip_trailing_separators(std::string_view path);
std::wstring strip_trailing_separators(std::wstring_view path);
// Every folder to create for path, outermost first, the root left out:
// "C:\a\b" gives "C:\a", "C:\a\b".
std::vector<std::string> folder_chain(std::string_view path);
std::vector<std::wstring> folder_chain(std::wstring_view path);

}  // namespace qw
