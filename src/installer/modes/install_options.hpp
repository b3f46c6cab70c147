// The installer's command line: which mode runs, with which folder, and
// whether everything is printed instead of shown.
#pragma once

#include <string>
#include <vector>

namespace qw {

enum class SetupMode {
  ExtractUsage,   // "--extract" with nothing after it
  Extract,        // folder: the extract target
  Uninstall,
  InstallInto,    // folder: the "--dir" value; no folder choice, no prompt
  InstallChoose,  // folder choice and the install prompt
};

struct SetupCommand {
  SetupMode mode = SetupMode::InstallChoose;
  std::string folder;
  bool silent = false;
};

// args as the platform splits the command line, the program path first.
// Options count anywhere as whole arguments, ASCII case ignored; a value is
// the argument after the option's first occurrence, taken unchanged.
SetupCommand parse_setup_command(const std::vector<std::string>& args);

}  // namespace qw
