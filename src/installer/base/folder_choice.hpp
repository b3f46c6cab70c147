// The install folder's candidates as functions of what the machine says:
// the tray's autostart value, a running sing-box.exe's image path, the user
// profile.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qw {

struct FolderCandidate {
  std::string folder;
  std::string label;  // shown in the install prompt
};

inline constexpr const char* LABEL_EXISTING_INSTALL = "updates your existing install";
inline constexpr const char* LABEL_NEXT_TO_SING_BOX = "next to your running sing-box";
inline constexpr const char* LABEL_DEFAULT_FOLDER = "default folder";

// The folder of the program a QuillonTray value names: white space and the
// quotes around the path dropped. None when the path has no parent.
std::optional<std::string> folder_of_autostart_value(std::string_view value);
// USERPROFILE\quillon-watch, or .\quillon-watch without a usable profile.
std::string default_install_folder(const std::optional<std::string>& userprofile);
// USERPROFILE\.quillon-watch\expected-exit-ip.txt, or that path relative.
std::string state_pin_path(const std::optional<std::string>& userprofile);

}  // namespace qw
