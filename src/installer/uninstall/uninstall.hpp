// The uninstall's child processes, as command lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qw {

std::string keepalive_delete_command_line();
// Exit code 0: the task is (still) there.
std::string keepalive_query_command_line();

// What an uninstall found still in place after trying to remove it, in the
// order it tried.
struct Leftovers {
  bool keepalive_task = false;
  std::vector<std::string> running;    // program files with a process left
  std::vector<std::string> autostart;  // Run values left
  std::vector<std::string> files;      // payload paths left
  bool entry = false;                  // the Apps & Features entry, when deleting it failed
};

bool nothing_left(const Leftovers& left);
// While the suite is not gone, the Apps & Features entry and the setup copy
// stay, so that Uninstall can run again.
bool keep_uninstaller(const Leftovers& left);
// "quillon-watch was removed." only when nothing was left; otherwise what
// was, one line each. Either way followed by what the suite leaves on the
// machine on purpose (left_on_purpose_text).
std::string removal_text(const Leftovers& left, std::string_view tunnel_task);
// The tunnel task (the user's own), BBR2 and the browsers' WebRTC policies
// that the tuning run may have set, each with the command that undoes it.
std::string left_on_purpose_text(std::string_view tunnel_task);

// A command line with the whole environment its process gets.
struct ChildCommand {
  std::string command_line;
  std::vector<std::string> environment;  // NAME=value: all the child gets
};

// cmd.exe waits about two seconds (three pings of loopback), deletes the
// setup copy, then removes the folder if it is empty by then. The two paths
// reach cmd.exe only as the values of variables that delayed expansion
// reads, which are never parsed again, so no % or ! in them can expand and
// no & or ) can end a command. The environment holds nothing else but
// SystemRoot, which ping needs, so even a cmd.exe that did expand such a
// value again would find no %TEMP% or %USERPROFILE% to expand it to.
ChildCommand self_removal_command(std::string_view setup_path, std::string_view folder,
                                  std::string_view system_root);

}  // namespace qw
