// The four scripts as they lie in the source tree, which the build embeds
// verbatim: ASCII, CR LF after every line, and their lines exactly.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Stands for a comment line, whose wording is free but whose form is not.
constexpr const char* REM = "\x01rem";
constexpr const char* APOSTROPHE = "\x01'";

std::string scripts_folder() {
  std::string here = __FILE__;  // …/tests/unit/installer/payload/scripts_test.cpp
  for (int up = 0; up < 5; ++up) here.erase(here.find_last_of("/\\"));
  return here + "/scripts/";
}

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines of data, each of which must end in CR LF.
std::vector<std::string> crlf_lines(const std::string& data, const std::string& name) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < data.size()) {
    const std::size_t lf = data.find('\n', start);
    if (lf == std::string::npos) {
      ADD_FAILURE() << name << ": the last line has no CR LF";
      lines.push_back(data.substr(start));
      break;
    }
    EXPECT_TRUE(lf > start && data[lf - 1] == '\r') << name << ": line " << lines.size() + 1
                                                    << " ends in a bare LF";
    const std::size_t end = lf > start && data[lf - 1] == '\r' ? lf - 1 : lf;
    lines.push_back(data.substr(start, end - start));
    start = lf + 1;
  }
  return lines;
}

void expect_script(const std::string& name, const std::vector<std::string>& expected) {
  const std::string data = read_bytes(scripts_folder() + name);
  ASSERT_FALSE(data.empty()) << name << " is missing or empty";
  for (std::size_t i = 0; i < data.size(); ++i) {
    const auto c = static_cast<unsigned char>(data[i]);
    ASSERT_TRUE(c < 0x80 && (c >= 0x20 || c == '\r' || c == '\n')) << name << ": byte " << i;
  }
  const std::vector<std::string> lines = crlf_lines(data, name);
  ASSERT_EQ(lines.size(), expected.size()) << name;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& want = expected[i];
    if (want[0] == '\x01') {
      const std::string marker = want.substr(1) + (want == REM ? " " : "");
      EXPECT_EQ(lines[i].substr(0, marker.size()), marker) << name << " line " << i + 1;
      EXPECT_GT(lines[i].size(), marker.size() + 10) << name << " line " << i + 1 << " says nothing";
    } else {
      EXPECT_EQ(lines[i], want) << name << " line " << i + 1;
    }
  }
}

TEST(Scripts, ApplyTuning) {
  expect_script("apply-tuning.cmd", {
      "@echo off",
      REM,
      REM,
      REM,
      "set TASK=sing-box-tun",
      "",
      "echo === BBR2 congestion control (steadier throughput on long, lossy links) ===",
      "netsh int tcp set supplemental Template=Internet CongestionProvider=BBR2",
      "",
      "echo === WebRTC local-IP-leak policy, machine-wide (Chrome / Edge / Brave) ===",
      "reg add \"HKLM\\SOFTWARE\\Policies\\Microsoft\\Edge\" /v WebRtcIPHandling /t REG_SZ /d "
      "disable_non_proxied_udp /f",
      "reg add \"HKLM\\SOFTWARE\\Policies\\BraveSoftware\\Brave\" /v WebRtcIPHandling /t REG_SZ /d "
      "disable_non_proxied_udp /f",
      "reg add \"HKLM\\SOFTWARE\\Policies\\Google\\Chrome\" /v WebRtcIPHandling /t REG_SZ /d "
      "disable_non_proxied_udp /f",
      "",
      "echo === Restarting the tunnel so new connections use the new rules ===",
      "schtasks /End /TN \"%TASK%\" >nul 2>&1",
      "taskkill /F /IM sing-box.exe >nul 2>&1",
      "schtasks /Run /TN \"%TASK%\"",
      "echo Done.",
  });
}

TEST(Scripts, KeepAlive) {
  // Only this user's processes count, and the paths stay whole whatever
  // characters the install folder or the profile holds (& or ^ included).
  expect_script("keep-alive.cmd", {
      "@echo off",
      REM,
      REM,
      REM,
      "set TASK=sing-box-tun",
      "",
      "tasklist /FI \"USERNAME eq %USERDOMAIN%\\%USERNAME%\" /FI \"IMAGENAME eq vidiz-ovuv.exe\" "
      "2>nul | find /I \"vidiz-ovuv.exe\" >nul || explorer.exe \"%~dp0vidiz-ovuv.exe\"",
      "tasklist /FI \"USERNAME eq %USERDOMAIN%\\%USERNAME%\" /FI \"IMAGENAME eq quillon-watch.exe\" "
      "2>nul | find /I \"quillon-watch.exe\" >nul || explorer.exe \"%~dp0quillon-watch.exe\"",
      "",
      REM,
      "set \"STATE=%~dp0proxy-state.txt\"",
      "if not exist \"%~dp0expected-exit-ip.txt\" if defined USERPROFILE "
      "set \"STATE=%USERPROFILE%\\.quillon-watch\\proxy-state.txt\"",
      "find /I \"off\" \"%STATE%\" >nul 2>&1",
      "if errorlevel 1 (",
      "  tasklist /FI \"USERNAME eq %USERDOMAIN%\\%USERNAME%\" /FI \"IMAGENAME eq sing-box.exe\" "
      "2>nul | find /I \"sing-box.exe\" >nul || schtasks /Run /TN \"%TASK%\" >nul 2>&1",
      ")",
  });
}

TEST(Scripts, HiddenLauncher) {
  expect_script("hidden.vbs", {
      APOSTROPHE,
      APOSTROPHE,
      "CreateObject(\"Wscript.Shell\").Run \"\"\"\" & "
      "CreateObject(\"Scripting.FileSystemObject\").GetParentFolderName(WScript.ScriptFullName) & "
      "\"\\keep-alive.cmd\"\"\", 0, False",
  });
}

TEST(Scripts, InstallKeepalive) {
  expect_script("install-keepalive.cmd", {
      "@echo off",
      REM,
      REM,
      "schtasks /Create /TN \"quillon-apps-keepalive\" /TR \"wscript.exe \\\"%~dp0hidden.vbs\\\"\" "
      "/SC MINUTE /MO 1 /F",
      "echo.",
      "echo [ok] keep-alive task installed.",
      "echo      Disable it during maintenance: schtasks /Change /TN quillon-apps-keepalive /DISABLE",
      "pause",
  });
}

}  // namespace
