/*
 * Checks that the command by which setup deletes its own copy and folder has a fixed text, with
 * both paths passed in environment variables instead.
 */
#include "installer/uninstall_steps.hpp"

#include <gtest/gtest.h>

namespace {

TEST(UninstallSteps, SelfRemovalKeepsBothPathsOutOfTheCommandLine) {
  // Folder names that would expand or end a quoted path typed into the line.
  const char* folders[] = {"C:\\t\\50%off", "C:\\t\\%TEMP%x", "C:\\t\\a!b!c", "C:\\t\\x&y^z\")"};
  for (const char* folder : folders) {
    const std::string setup = std::string(folder) + "\\quillon-watch-setup.exe";
    const qw::ChildCommand removal = qw::self_removal_command(setup, folder, "C:\\Windows");
    // For C:\t\50%off the line holds just the variable names; the percent sign is found only in
    // the environment checked next.
    EXPECT_EQ(removal.command_line,
              "cmd.exe /v:on /c ping -n 3 127.0.0.1 >nul & del /f /q \"!QW_SETUP_COPY!\" & "
              "rmdir \"!QW_INSTALL_FOLDER!\"")
        << folder;
    const std::vector<std::string> environment = {"QW_INSTALL_FOLDER=" + std::string(folder),
                                                  "QW_SETUP_COPY=" + setup,
                                                  "SystemRoot=C:\\Windows"};
    EXPECT_EQ(removal.environment, environment) << folder;
  }
}

}  // namespace
