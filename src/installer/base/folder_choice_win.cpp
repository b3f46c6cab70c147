#include "installer/base/folder_choice_win.hpp"

#include <windows.h>

#include "core/domain/autostart_win.hpp"
#include "core/domain/process_list_win.hpp"
#include "core/domain/state_files_win.hpp"
#include "core/support/handles_win.hpp"
#include "core/support/text.hpp"
#include "core/support/windows_paths.hpp"
#include "core/support/write_access_win.hpp"
#include "installer/base/installer_constants.hpp"
#include "installer/base/setup_paths_win.hpp"

namespace qw {
namespace {

std::optional<std::string> existing_install_folder() {
  const auto value = read_autostart(TRAY_AUTOSTART_VALUE);
  if (!value) return std::nullopt;
  auto folder = folder_of_autostart_value(*value);
  if (!folder || !is_folder(*folder)) return std::nullopt;
  return folder;
}

// The image path of a process, asking for no more than the name.
std::optional<std::string> image_path_of(std::uint32_t pid) {
  ScopedHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return std::nullopt;
  wchar_t buffer[1024];
  DWORD size = 1024;
  if (!::QueryFullProcessImageNameW(process.get(), 0, buffer, &size)) return std::nullopt;
  return wide_to_utf8(std::wstring_view(buffer, size));
}

// A folder that others can change is no place for programs that run as
// this user: the default folder is proposed instead.
std::optional<std::string> sing_box_folder() {
  for (const std::uint32_t pid : find_pids_by_image(TUNNEL_IMAGE)) {
    const auto image = image_path_of(pid);
    if (!image) continue;
    auto folder = parent_folder(*image);
    if (!folder) continue;
    if (judge_write_access(utf8_to_wide(*folder)).kind == AccessVerdict::OnlyTrusted) return folder;
  }
  return std::nullopt;
}

}  // namespace

FolderCandidate choose_install_candidate() {
  if (auto folder = existing_install_folder()) return {std::move(*folder), LABEL_EXISTING_INSTALL};
  if (auto folder = sing_box_folder()) return {std::move(*folder), LABEL_NEXT_TO_SING_BOX};
  return {default_install_folder(read_env_var("USERPROFILE")), LABEL_DEFAULT_FOLDER};
}

}  // namespace qw
