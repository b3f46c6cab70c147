/*
 * Builds the cmd.exe command line that deletes the setup copy, then its emptied folder, passing
 * both paths through the child's environment instead of the command text.
 */
#include "installer/uninstall_steps.hpp"

namespace qw {

ChildCommand self_removal_command(std::string_view setup_path, std::string_view folder,
                                  std::string_view system_root) {
  return {"cmd.exe /v:on /c ping -n 3 127.0.0.1 >nul & del /f /q \"!QW_SETUP_COPY!\" & "
          "rmdir \"!QW_INSTALL_FOLDER!\"",
          {"QW_INSTALL_FOLDER=" + std::string(folder), "QW_SETUP_COPY=" + std::string(setup_path),
           "SystemRoot=" + std::string(system_root)}};
}

}  // namespace qw
