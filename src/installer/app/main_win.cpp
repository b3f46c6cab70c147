// quillon-watch-setup.exe: extract, uninstall or install, as the command
// line says.
#include <windows.h>

#include "core/support/child_process_win.hpp"
#include "core/support/command_line_win.hpp"
#include "installer/base/setup_texts.hpp"
#include "installer/dialogs/user_dialogs_win.hpp"
#include "installer/modes/extract_mode_win.hpp"
#include "installer/modes/install_mode_win.hpp"
#include "installer/modes/install_options.hpp"
#include "installer/uninstall/uninstall_win.hpp"

namespace qw {
namespace {

int run_setup() {
  const SetupCommand command = parse_setup_command(process_arguments());
  set_silent_mode(command.silent);
  switch (command.mode) {
    case SetupMode::ExtractUsage:
      fail_and_exit(EXTRACT_USAGE);
    case SetupMode::Extract:
      return run_extract(command.folder);
    case SetupMode::Uninstall:
      return run_uninstall();
    case SetupMode::InstallInto:
      return run_install_into(command.folder);
    case SetupMode::InstallChoose:
      break;
  }
  return run_install_with_choice();
}

}  // namespace
}  // namespace qw

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  qw::restrict_dll_search();
  try {
    return qw::run_setup();
  } catch (...) {
    // Out of memory and the like: said, never a silent exit.
    qw::fail_and_exit("quillon-watch setup failed unexpectedly.");
  }
}
