#include "installer/base/folder_choice.hpp"

#include "core/domain/state_files.hpp"
#include "core/support/text.hpp"
#include "core/support/windows_paths.hpp"
#include "installer/base/installer_constants.hpp"

namespace qw {
namespace {

// An empty profile names no folder either.
std::string profile_or(const std::optional<std::string>& userprofile, std::string_view fallback) {
  return userprofile && !userprofile->empty() ? *userprofile : std::string(fallback);
}

}  // namespace

std::optional<std::string> folder_of_autostart_value(std::string_view value) {
  // White space goes first, since a quote is only recognised at the very end: ` "C:\qw\tray.exe" `
  // becomes C:\qw\tray.exe, and its parent C:\qw is returned. Spaces inside the quotes stay.
  std::string_view path = trim(value);
  while (!path.empty() && path.front() == '"') path.remove_prefix(1);
  while (!path.empty() && path.back() == '"') path.remove_suffix(1);
  return parent_folder(path);
}

std::string default_install_folder(const std::optional<std::string>& userprofile) {
  return join_path(profile_or(userprofile, "."), DEFAULT_FOLDER_NAME);
}

std::string state_pin_path(const std::optional<std::string>& userprofile) {
  return join_path(join_path(profile_or(userprofile, ""), STATE_FOLDER_NAME), PINNED_IP_FILE);
}

}  // namespace qw
