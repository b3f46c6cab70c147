#include "installer/registration/registration.hpp"

#include "installer/base/installer_constants.hpp"

namespace qw {

std::string keepalive_create_command_line(std::string_view launcher) {
  // Appended as it is: a Windows path holds no quote, and the launcher's
  // name keeps a backslash away from the escaped closing quote.
  return "schtasks /Create /TN \"" + std::string(KEEPALIVE_TASK) + "\" /TR \"wscript.exe \\\"" +
         std::string(launcher) + "\\\"\" /SC MINUTE /MO 1 /F";
}

std::vector<EntryValue> uninstall_entry_values(std::string_view folder, std::string_view setup_path,
                                               std::string_view tray_path) {
  // Quoted so that a setup path with spaces stays one argument once the options follow it.
  const std::string quoted_setup = "\"" + std::string(setup_path) + "\"";
  // The flag picks the member that is written: text rows leave number at 0, and the two DWORD rows
  // leave text empty and carry 1.
  return {
      {"DisplayName", false, PRODUCT_NAME},
      {"DisplayVersion", false, PRODUCT_VERSION},
      {"Publisher", false, PRODUCT_PUBLISHER},
      {"InstallLocation", false, std::string(folder)},
      {"DisplayIcon", false, std::string(tray_path)},
      {"UninstallString", false, quoted_setup + " --uninstall"},
      {"QuietUninstallString", false, quoted_setup + " --uninstall --silent"},
      {"NoModify", true, {}, 1},
      {"NoRepair", true, {}, 1},
  };
}

std::string installed_line(std::string_view folder) { return "installed to " + std::string(folder); }

std::string autostart_line(std::string_view program, bool ok) {
  return "autostart " + std::string(program) + ": " + (ok ? "on" : "FAILED");
}

std::string keepalive_line(bool ok) {
  return std::string("keep-alive task: ") + (ok ? "every minute" : "FAILED (run install-keepalive.cmd)");
}

std::string entry_line(bool ok) {
  return std::string("Apps & Features entry: ") + (ok ? "added" : "FAILED");
}

std::string pin_set_line(std::string_view ip, std::string_view ipv6) {
  std::string line = "pinned exit IP: " + std::string(ip);
  if (!ipv6.empty()) line += " and IPv6 " + std::string(ipv6);
  return line;
}

std::string pin_already_set_line() { return "pinned exit IP: already set"; }

// Takes the pin file's full path, since the user has to create that file; a failed probe, a
// declined prompt and a failed write all end in this line.
std::string pin_not_set_line(std::string_view pin_path) {
  return "pinned exit IP: NOT SET \u2014 put your tunnel's exit IP in " + std::string(pin_path);
}

std::string started_line() { return "both apps started"; }

}  // namespace qw
