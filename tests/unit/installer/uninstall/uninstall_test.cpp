#include "installer/uninstall/uninstall.hpp"

#include <gtest/gtest.h>

namespace {

// The name has to equal the one given to schtasks when the task is created, or the deletion finds
// nothing. /F leaves out the question that would wait for an answer.
TEST(UninstallSteps, KeepaliveTaskLinesNameTheTaskTheInstallCreates) {
  EXPECT_EQ(qw::keepalive_delete_command_line(), "schtasks /Delete /TN quillon-apps-keepalive /F");
  EXPECT_EQ(qw::keepalive_query_command_line(), "schtasks /Query /TN quillon-apps-keepalive");
}

// cmd expands %NAME% before it splits the line into commands, but !NAME! only afterwards, which
// /v:on turns on. Characters such as & or a quote in the paths are therefore not parsed as syntax.
TEST(UninstallSteps, SelfRemovalKeepsBothPathsOutOfTheCommandLine) {
  // Folder names that would expand or end a quoted path typed into the line.
  const char* folders[] = {"C:\\t\\50%off", "C:\\t\\%TEMP%x", "C:\\t\\a!b!c", "C:\\t\\x&y^z\")"};
  for (const char* folder : folders) {
    const std::string setup = std::string(folder) + "\\quillon-watch-setup.exe";
    const qw::ChildCommand removal = qw::self_removal_command(setup, folder, "C:\\Windows");
    // The same text is expected for every folder. The ping only spends about two seconds, as
    // Windows does not delete a program that is still running. rmdir without /s removes just an
    // empty folder, so files the user keeps there also keep the folder.
    EXPECT_EQ(removal.command_line,
              "cmd.exe /v:on /c ping -n 3 127.0.0.1 >nul & del /f /q \"!QW_SETUP_COPY!\" & "
              "rmdir \"!QW_INSTALL_FOLDER!\"")
        << folder;
    // The variables are listed in name order, the order Windows expects in an environment block.
    const std::vector<std::string> environment = {"QW_INSTALL_FOLDER=" + std::string(folder),
                                                  "QW_SETUP_COPY=" + setup,
                                                  "SystemRoot=C:\\Windows"};
    EXPECT_EQ(removal.environment, environment) << folder;
  }
}

}  // namespace

namespace {

const std::string ON_PURPOSE =
    "\n\nLeft on the machine on purpose:\n\n"
    "\u2022  the tunnel task sing-box-tun and sing-box, which are yours; to remove the task: "
    "schtasks /Delete /TN \"sing-box-tun\" /F\n"
    "\u2022  BBR2 congestion control, if Apply tuning set it; back to CUBIC (as administrator): "
    "netsh int tcp set supplemental Template=Internet CongestionProvider=CUBIC\n"
    "\u2022  the WebRTC policies of Chrome, Edge and Brave, if Apply tuning wrote them; to remove "
    "them (as administrator): reg delete \"HKLM\\SOFTWARE\\Policies\\Google\\Chrome\" /v "
    "WebRtcIPHandling /f, and the same for Microsoft\\Edge and BraveSoftware\\Brave";

TEST(UninstallSteps, RemovedOnlyWhenNothingIsLeft) {
  const qw::Leftovers none;
  EXPECT_TRUE(qw::nothing_left(none));
  EXPECT_FALSE(qw::keep_uninstaller(none));
  EXPECT_EQ(qw::removal_text(none, "sing-box-tun"), "quillon-watch was removed." + ON_PURPOSE);
}

// The tunnel task's name as the user set it, one argument to schtasks
// whatever it holds.
TEST(UninstallSteps, WhatStaysOnPurposeNamesTheUsersTunnelTask) {
  const struct {
    const char* task;
    const char* line;
  } rows[] = {
      {"sing-box-tun", "schtasks /Delete /TN \"sing-box-tun\" /F"},
      {"My Tunnel", "the tunnel task My Tunnel and sing-box"},
      {"My Tunnel", "schtasks /Delete /TN \"My Tunnel\" /F"},
      {"a\"b & c", "schtasks /Delete /TN \"ab & c\" /F"},
  };
  for (const auto& row : rows) {
    const std::string text = qw::left_on_purpose_text(row.task);
    EXPECT_NE(text.find(row.line), std::string::npos) << row.task << "\n" << text;
  }
}

TEST(UninstallSteps, WhatIsLeftOneLineEachAndTheUninstallerStays) {
  qw::Leftovers left;
  left.keepalive_task = true;
  left.running = {"vidiz-ovuv.exe"};
  left.autostart = {"QuillonWatch"};
  left.files = {"C:\\q\\keep-alive.cmd", "C:\\q\\hidden.vbs"};
  EXPECT_FALSE(qw::nothing_left(left));
  EXPECT_TRUE(qw::keep_uninstaller(left));
  EXPECT_EQ(qw::removal_text(left, "sing-box-tun"),
            "quillon-watch was not removed completely. Left in place:\n\n"
            "\u2022  the keep-alive task quillon-apps-keepalive\n"
            "\u2022  vidiz-ovuv.exe, still running\n"
            "\u2022  the autostart value QuillonWatch\n"
            "\u2022  C:\\q\\keep-alive.cmd\n"
            "\u2022  C:\\q\\hidden.vbs\n\n"
            "The Apps & Features entry and the setup copy stay, so that you can run the uninstall "
            "again." +
                ON_PURPOSE);
}

TEST(UninstallSteps, EachKindOfLeftoverAloneIsNotRemoved) {
  qw::Leftovers rows[5];
  rows[0].keepalive_task = true;
  rows[1].running = {"quillon-watch.exe"};
  rows[2].autostart = {"QuillonTray"};
  rows[3].files = {"C:\\q\\vidiz-ovuv.exe"};
  rows[4].entry = true;
  for (int i = 0; i < 5; ++i) {
    EXPECT_FALSE(qw::nothing_left(rows[i])) << i;
    EXPECT_NE(qw::removal_text(rows[i], "t"), "quillon-watch was removed." + ON_PURPOSE) << i;
    EXPECT_EQ(qw::removal_text(rows[i], "t").rfind("quillon-watch was not removed completely.", 0), 0u) << i;
    // A failed entry deletion alone leaves nothing to run again.
    EXPECT_EQ(qw::keep_uninstaller(rows[i]), i != 4) << i;
  }
  EXPECT_EQ(qw::removal_text(rows[4], "sing-box-tun"),
            "quillon-watch was not removed completely. Left in place:\n\n"
            "\u2022  the Apps & Features entry" +
                ON_PURPOSE);
}

}  // namespace
