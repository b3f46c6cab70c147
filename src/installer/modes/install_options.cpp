#include "installer/modes/install_options.hpp"

#include <optional>
#include <string_view>

#include "core/support/case_fold.hpp"

namespace qw {
namespace {

// Index of the first argument equal to option; the program path counts too.
std::optional<std::size_t> find_option(const std::vector<std::string>& args,
                                       std::string_view option) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (iequals_ascii(args[i], option)) return i;
  }
  return std::nullopt;
}

}  // namespace

SetupCommand parse_setup_command(const std::vector<std::string>& args) {
  SetupCommand command;
  // A value that spells an option still switches silent mode on.
  command.silent = find_option(args, "--silent") || find_option(args, "/S");
  if (const auto extract = find_option(args, "--extract")) {
    if (*extract + 1 >= args.size()) {
      command.mode = SetupMode::ExtractUsage;
    } else {
      command.mode = SetupMode::Extract;
      command.folder = args[*extract + 1];
    }
    return command;
  }
  if (find_option(args, "--uninstall")) {
    command.mode = SetupMode::Uninstall;
    return command;
  }
  const auto dir = find_option(args, "--dir");
  if (dir && *dir + 1 < args.size()) {
    command.mode = SetupMode::InstallInto;
    command.folder = args[*dir + 1];
  }
  return command;
}

}  // namespace qw
