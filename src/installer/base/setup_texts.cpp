#include "installer/base/setup_texts.hpp"

#include "installer/base/installer_constants.hpp"

namespace qw {
namespace {

// These two are built at program start in this order, the second from the first, so no initializer
// in another source file may call the functions that use them.
const std::string PRODUCT = PRODUCT_NAME;
const std::string PRODUCT_AND_VERSION = PRODUCT + " " + PRODUCT_VERSION;

std::string_view trim_line_end(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' ||
                           text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

// The Yes, No and Cancel lines describe what run_install_with_choice does with each button, so the
// two must change together.
std::string install_prompt_text(std::string_view folder, std::string_view label) {
  return "Install " + PRODUCT_AND_VERSION + " to:\n\n    " + std::string(folder) + "\n    (" +
         std::string(label) +
         ")\n\nYes \u2014 install here\nNo \u2014 choose another folder\nCancel \u2014 quit";
}

std::string install_failed_text(std::string_view error) {
  return "Install failed \u2014 " + std::string(error) +
         "\n\nIf the folder is under Program Files, run setup as administrator or pick another "
         "folder.";
}

std::string install_refused_text(std::string_view folder, std::string_view who,
                                 std::string_view default_folder) {
  std::string text = "Install refused \u2014 ";
  // An empty who means the permissions could not be read, so the text must not claim that somebody
  // has access. Both branches end without a full stop, which the return adds.
  if (who.empty()) {
    text += "who may change files in " + std::string(folder) + " cannot be read";
  } else {
    text += std::string(who) + " can change files in " + std::string(folder) +
            ", so another user could change what this suite runs as you";
  }
  return text + ".\n\nPick a folder that only you, SYSTEM and Administrators can change, for "
                "example " + std::string(default_folder) + ".";
}

std::string pin_prompt_text(std::string_view ip, std::string_view ipv6) {
  const std::string address(ip);
  if (ipv6.empty()) {
    return "No pinned exit IP yet \u2014 the apps compare against it to tell ON from OFF.\n\n"
           "Your public IP right now is " + address +
           ".\n\nIs the proxy ON at the moment, so this is your tunnel's exit IP?\n\nYes \u2014 pin " +
           address + "\nNo \u2014 skip (create expected-exit-ip.txt yourself later)";
  }
  const std::string address6(ipv6);
  return "No pinned exit IP yet \u2014 the apps compare against it to tell ON from OFF.\n\n"
         "Your public IP right now is " + address + ", and over IPv6 " + address6 +
         ".\n\nIs the proxy ON at the moment, and does your tunnel carry IPv6 too, so these are "
         "your tunnel's exits? (If it carries only IPv4, IPv6 traffic leaves past it: answer No.)"
         "\n\nYes \u2014 pin " + address + " and " + address6 +
         "\nNo \u2014 skip (create expected-exit-ip.txt yourself later)";
}

std::string summary_text(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) {
    // Every line adds at least a bullet, so joined is empty only before the first one; the break
    // therefore falls between lines, even when a line is empty.
    if (!joined.empty()) joined += '\n';
    joined += "\u2022  " + line;
  }
  return PRODUCT_AND_VERSION + " is installed.\n\n" + joined +
         "\n\nThe tray icon may land in the hidden-icons overflow (^ on the taskbar) \u2014 drag it "
         "onto the taskbar to keep it visible. Right-click it for the menu.";
}

std::string uninstall_prompt_text(std::string_view folder) {
  return "Remove " + PRODUCT + " from " + std::string(folder) +
         "?\n\nYour own files there (config.json, expected-exit-ip.txt, logs) are kept.";
}

std::string removed_text() { return PRODUCT + " was removed."; }

std::string extract_listing_line(std::string_view name, std::size_t size) {
  return std::string(name) + "  (" + std::to_string(size) + " bytes)\n";
}

std::string extracted_line(std::string_view dir) { return "extracted to " + std::string(dir) + "\n"; }

std::string os_error_text(std::string_view system_message, unsigned long code) {
  // System messages end in a line break that would split the sentence: "Access is denied.\r\n"
  // with code 5 becomes "Access is denied. (os error 5)". A message of nothing but white space
  // counts as missing.
  std::string_view message = trim_line_end(system_message);
  if (message.empty()) message = "unknown error";
  return std::string(message) + " (os error " + std::to_string(code) + ")";
}

std::string cant_create_text(std::string_view folder, std::string_view error) {
  return "can't create " + std::string(folder) + ": " + std::string(error);
}

std::string cant_write_text(std::string_view path, std::string_view error) {
  return "can't write " + std::string(path) + ": " + std::string(error);
}

}  // namespace qw
