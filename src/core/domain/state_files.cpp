/*
 * Decides which folder holds the state files and what their texts mean. The readers of text trim
 * it and judge the whole of what is left, so an address with a remark beside it counts as no pin.
 */
#include "core/domain/state_files.hpp"

#include "core/support/case_fold.hpp"
#include "core/support/file_io.hpp"
#include "core/support/ipv4.hpp"
#include "core/support/ipv6.hpp"
#include "core/support/text.hpp"

namespace qw {

NativePath choose_state_dir(const NativePath& exe_dir, const std::optional<std::string>& userprofile) {
  // Anything of that name, even a folder or a broken file, marks a portable setup.
  if (path_exists(child_path(exe_dir, PINNED_IP_FILE))) return exe_dir;
  if (!userprofile || userprofile->empty()) return exe_dir;
  // The folder is only named here; state_dir creates it.
  return child_path(path_from_utf8(*userprofile), STATE_FOLDER_NAME);
}

bool intent_text_is_off(std::string_view text) {
  return iequals_ascii(trim(text), "off");
}

std::optional<std::string> pinned_ip_from_text(std::string_view text) {
  const std::string_view ip = trim(text);
  if (!is_valid_ipv4(ip)) return std::nullopt;
  return std::string(ip);
}

std::optional<std::string> pinned_ipv6_from_text(std::string_view text) {
  const std::string_view ip = trim(text);
  if (!is_valid_ipv6(ip)) return std::nullopt;
  // The address keeps the spelling it has in the file: nothing is normalised here.
  return std::string(ip);
}

}  // namespace qw
