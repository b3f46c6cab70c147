// File-system queries of the installer, on UTF-8 path text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qw {

bool is_folder(std::string_view path);
// A file (not a folder) at path.
bool is_file(std::string_view path);
// The absolute form of path against the current folder, trailing separators
// dropped; path itself when the system cannot make it absolute.
std::string absolute_path(std::string_view path);
// The path with links followed, as the file system names the file; none
// when it does not exist or cannot be opened.
std::optional<std::wstring> canonical_path(std::string_view path);
// "{system message} (os error {code})".
std::string system_error_text(unsigned long code);
// The Windows folder (C:\Windows), empty when unknown.
std::string windows_folder();

}  // namespace qw
