// Every text the installer shows or prints, built from its parts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

inline constexpr const char* EXTRACT_USAGE = "usage: quillon-watch-setup.exe --extract <dir>";
inline constexpr const char* BROWSER_TITLE =
    "Install quillon-watch into this folder (tip: the folder with sing-box.exe and config.json):";
inline constexpr const char* NO_INSTALL_FOLDER = "Can't find the install folder.";

std::string install_prompt_text(std::string_view folder, std::string_view label);
std::string install_failed_text(std::string_view error);
// A chosen folder that others can change, naming who (empty: who may change
// it cannot be read), and the default folder as the way out.
std::string install_refused_text(std::string_view folder, std::string_view who,
                                 std::string_view default_folder);
// ipv6: the IPv6 exit seen, empty when there is none; pinned with the IPv4
// one on Yes.
std::string pin_prompt_text(std::string_view ip, std::string_view ipv6 = {});
std::string summary_text(const std::vector<std::string>& lines);
std::string uninstall_prompt_text(std::string_view folder);
std::string removed_text();

// One line of the extract listing, and its last line.
std::string extract_listing_line(std::string_view name, std::size_t size);
std::string extracted_line(std::string_view dir);

// "{message} (os error {code})", the system's message without its line end.
std::string os_error_text(std::string_view system_message, unsigned long code);
std::string cant_create_text(std::string_view folder, std::string_view error);
std::string cant_write_text(std::string_view path, std::string_view error);

}  // namespace qw
