#include "installer/uninstall/uninstall.hpp"

#include "installer/base/installer_constants.hpp"
#include "installer/base/setup_texts.hpp"

namespace qw {

std::string keepalive_delete_command_line() {
  return "schtasks /Delete /TN " + std::string(KEEPALIVE_TASK) + " /F";
}

std::string keepalive_query_command_line() {
  return "schtasks /Query /TN " + std::string(KEEPALIVE_TASK);
}

ChildCommand self_removal_command(std::string_view setup_path, std::string_view folder,
                                  std::string_view system_root) {
  // Each & runs the next command whatever the last one returned, and rmdir without /s refuses a
  // folder that still holds something.
  return {"cmd.exe /v:on /c ping -n 3 127.0.0.1 >nul & del /f /q \"!QW_SETUP_COPY!\" & "
          "rmdir \"!QW_INSTALL_FOLDER!\"",
          {"QW_INSTALL_FOLDER=" + std::string(folder), "QW_SETUP_COPY=" + std::string(setup_path),
           "SystemRoot=" + std::string(system_root)}};
}

bool keep_uninstaller(const Leftovers& left) {
  return left.keepalive_task || !left.running.empty() || !left.autostart.empty() ||
         !left.files.empty();
}

// With only the entry left, both functions return false: the setup copy still goes, but the
// uninstall exits with 1.
bool nothing_left(const Leftovers& left) { return !keep_uninstaller(left) && !left.entry; }

std::string left_on_purpose_text(std::string_view tunnel_task) {
  // The task's name as one argument: quotes never occur in a task name.
  std::string task;
  for (const char c : tunnel_task) {
    if (c != '"') task += c;
  }
  return "Left on the machine on purpose:\n"
         "\n\u2022  the tunnel task " + task + " and sing-box, which are yours; to remove the "
         "task: schtasks /Delete /TN \"" + task + "\" /F\n"
         "\u2022  BBR2 congestion control, if Apply tuning set it; back to CUBIC (as "
         "administrator): netsh int tcp set supplemental Template=Internet "
         "CongestionProvider=CUBIC\n"
         "\u2022  the WebRTC policies of Chrome, Edge and Brave, if Apply tuning wrote them; to "
         "remove them (as administrator): reg delete "
         "\"HKLM\\SOFTWARE\\Policies\\Google\\Chrome\" /v WebRtcIPHandling /f, and the same "
         "for Microsoft\\Edge and BraveSoftware\\Brave";
}

std::string removal_text(const Leftovers& left, std::string_view tunnel_task) {
  const std::string on_purpose = "\n\n" + left_on_purpose_text(tunnel_task);
  if (nothing_left(left)) return removed_text() + on_purpose;
  std::string text = std::string(PRODUCT_NAME) + " was not removed completely. Left in place:\n";
  const auto item = [&text](const std::string& what) { text += "\n\u2022  " + what; };
  if (left.keepalive_task) item(std::string("the keep-alive task ") + KEEPALIVE_TASK);
  for (const std::string& program : left.running) item(program + ", still running");
  for (const std::string& value : left.autostart) item("the autostart value " + value);
  for (const std::string& file : left.files) item(file);
  if (left.entry) item("the Apps & Features entry");
  if (keep_uninstaller(left)) {
    text += "\n\nThe Apps & Features entry and the setup copy stay, so that you can run the "
            "uninstall again.";
  }
  return text + on_purpose;
}

}  // namespace qw
