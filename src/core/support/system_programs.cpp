#include "core/support/system_programs.hpp"

#include "core/support/case_fold.hpp"

namespace qw {

std::string_view command_line_program(std::string_view command_line) {
  if (!command_line.empty() && command_line.front() == '"') {
    const std::size_t close = command_line.find('"', 1);
    return command_line.substr(1, close == std::string_view::npos ? std::string_view::npos
                                                                  : close - 1);
  }
  return command_line.substr(0, command_line.find_first_of(" \t"));
}

std::optional<SystemProgram> find_system_program(std::string_view name) {
  if (name.size() > 4 && iequals_ascii(name.substr(name.size() - 4), ".exe")) {
    name.remove_suffix(4);
  }
  for (const SystemProgram& program : SYSTEM_PROGRAMS) {
    if (iequals_ascii(name, program.name)) return program;
  }
  return std::nullopt;
}

bool is_absolute_windows_path(std::string_view path) {
  const bool drive = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') ||
                                          (path[0] >= 'a' && path[0] <= 'z')) &&
                     path[1] == ':' && path[2] == '\\';
  return drive || path.substr(0, 2) == "\\\\";
}

}  // namespace qw
