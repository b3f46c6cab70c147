// The scripts the installer writes beside the programs: their form (cmd.exe
// and wscript.exe read them as they are) and the lines where they must agree
// with the programs on a name: the programs' files, the tunnel's process and
// task, the state files and their folder, the keep-alive task and launcher.
// Their wording elsewhere (comments, echoed headings) is free.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/domain/state_files.hpp"
#include "core/domain/suite_names.hpp"
#include "installer/base/installer_constants.hpp"
#include "installer/registration/registration.hpp"
#include "script_files.hpp"

namespace {

using qw::script_files::bytes_of;
using qw::script_files::count_lines;
using qw::script_files::find_line;
using qw::script_files::lines_of;

constexpr const char* KEEP_ALIVE = "keep-alive.cmd";
constexpr const char* INSTALL_KEEPALIVE = "install-keepalive.cmd";
constexpr auto NOT_FOUND = std::string::npos;

std::string str(const char* text) { return text; }

// keep-alive.cmd's test for one image among this user's processes, and what
// it runs when the image is not there.
std::string unless_running(const std::string& image, const std::string& action) {
  return "tasklist /FI \"USERNAME eq %USERDOMAIN%\\%USERNAME%\" /FI \"IMAGENAME eq " + image +
         "\" 2>nul | find /I \"" + image + "\" >nul || " + action;
}

// Each wanted line, in this order, each after the one before.
void expect_lines_in_order(const std::string& script, const std::vector<std::string>& wanted) {
  const std::vector<std::string> lines = lines_of(script);
  std::size_t at = 0;
  for (const std::string& want : wanted) {
    const std::size_t found = find_line(lines, want, at);
    EXPECT_NE(found, NOT_FOUND) << script << " lacks, after line " << at << ": " << want;
    if (found != NOT_FOUND) at = found + 1;
  }
}

TEST(Scripts, EveryScriptIsAsciiWithCrLfAfterEveryLine) {
  // cmd.exe misreads a batch file with bare LF ends (labels, blocks, lines
  // across its 512-byte reads); the installer writes the bytes unchanged.
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(QW_SCRIPTS_DIR)) {
    const std::string name = entry.path().filename().string();
    const std::string bytes = bytes_of(name);
    ++checked;
    ASSERT_FALSE(bytes.empty()) << name;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const auto c = static_cast<unsigned char>(bytes[i]);
      EXPECT_TRUE(c < 0x80 && (c >= 0x20 || c == '\r' || c == '\n'))
          << name << ": byte " << i << " is " << int(c);
      if (c == '\n') {
        EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << name << ": bare LF at " << i;
      }
      if (c == '\r') {
        EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << name << ": bare CR at " << i;
      }
    }
    EXPECT_EQ(bytes.substr(bytes.size() - std::min<std::size_t>(2, bytes.size())), "\r\n")
        << name << ": the last line has no end";
  }
  EXPECT_GE(checked, 4);
}

TEST(Scripts, TheScriptsTheProgramsNameAreThere) {
  // The tray runs apply-tuning.cmd, the task runs hidden.vbs, which runs
  // keep-alive.cmd; the installer's failure line tells the user to run
  // install-keepalive.cmd.
  const std::string failed = qw::keepalive_line(false);
  const std::size_t run = failed.find("run ");
  ASSERT_NE(run, NOT_FOUND) << failed;
  const std::string hinted = failed.substr(run + 4, failed.find(')', run) - run - 4);
  EXPECT_EQ(hinted, INSTALL_KEEPALIVE);
  for (const std::string& name :
       {str(qw::APPLY_TUNING_SCRIPT), str(qw::KEEPALIVE_LAUNCHER_FILE), str(KEEP_ALIVE), hinted}) {
    EXPECT_FALSE(bytes_of(name).empty()) << name << " is not in scripts/";
  }
}

TEST(Scripts, TheTunnelTaskDefaultsToTheProgramsOwn) {
  for (const std::string& script : {str(qw::APPLY_TUNING_SCRIPT), str(KEEP_ALIVE)}) {
    EXPECT_EQ(count_lines(lines_of(script), "set TASK=" + str(qw::DEFAULT_TUNNEL_TASK)), 1u)
        << script;
  }
}

TEST(Scripts, KeepAliveStartsEachMissingProgramOfThisUserFromItsOwnFolder) {
  // Quoted whole: the folder may hold blanks, & or ^. explorer.exe starts
  // the program outside the task's hidden console.
  const std::vector<std::string> lines = lines_of(KEEP_ALIVE);
  for (const char* program : qw::APP_FILES) {
    const std::string file(program);
    EXPECT_EQ(count_lines(lines, unless_running(file, "explorer.exe \"%~dp0" + file + "\"")), 1u)
        << file;
  }
}

TEST(Scripts, KeepAliveRunsTheTunnelTaskOnlyWhereTheProgramsReadNoOff) {
  // The programs' own choice of state folder: beside them only with the
  // pinned address there, else USERPROFILE's.
  const std::string state = qw::PROXY_STATE_FILE;
  expect_lines_in_order(
      KEEP_ALIVE,
      {"set TASK=" + str(qw::DEFAULT_TUNNEL_TASK),
       "set \"STATE=%~dp0" + state + "\"",
       "if not exist \"%~dp0" + str(qw::PINNED_IP_FILE) +
           "\" if defined USERPROFILE set \"STATE=%USERPROFILE%\\" + qw::STATE_FOLDER_NAME + "\\" +
           state + "\"",
       "find /I \"off\" \"%STATE%\" >nul 2>&1",
       "if errorlevel 1 (",
       "  " + unless_running(qw::TUNNEL_IMAGE, "schtasks /Run /TN \"%TASK%\" >nul 2>&1"),
       ")"});
}

TEST(Scripts, HiddenLauncherRunsKeepAliveBesideItWithoutAWindowOrAWait) {
  // 0: no console flashes up every minute; False: the task's run ends at
  // once. The folder is the script's own, whatever the current one.
  EXPECT_EQ(count_lines(lines_of(qw::KEEPALIVE_LAUNCHER_FILE),
                        "CreateObject(\"Wscript.Shell\").Run \"\"\"\" & "
                        "CreateObject(\"Scripting.FileSystemObject\").GetParentFolderName("
                        "WScript.ScriptFullName) & \"\\" +
                            str(KEEP_ALIVE) + "\"\"\", 0, False"),
            1u);
}

TEST(Scripts, InstallKeepaliveCreatesTheInstallersTask) {
  // The same task, run by the same launcher, as the installer registers; the
  // script's launcher is the one beside it.
  const std::vector<std::string> lines = lines_of(INSTALL_KEEPALIVE);
  EXPECT_EQ(count_lines(lines, qw::keepalive_create_command_line(
                                   "%~dp0" + str(qw::KEEPALIVE_LAUNCHER_FILE))),
            1u);
  EXPECT_EQ(count_lines(lines, "echo      Disable it during maintenance: schtasks /Change /TN " +
                                   str(qw::KEEPALIVE_TASK) + " /DISABLE"),
            1u);
}

TEST(Scripts, ApplyTuningRestartsTheTunnelItsTaskStarts) {
  // Ended first, then a sing-box.exe the task did not start, then run again:
  // new connections take the new rules.
  expect_lines_in_order(qw::APPLY_TUNING_SCRIPT,
                        {"set TASK=" + str(qw::DEFAULT_TUNNEL_TASK),
                         "schtasks /End /TN \"%TASK%\" >nul 2>&1",
                         "taskkill /F /IM " + str(qw::TUNNEL_IMAGE) + " >nul 2>&1",
                         "schtasks /Run /TN \"%TASK%\""});
}

}  // namespace
