#include "core/support/system_programs.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qw {
namespace {

TEST(SystemPrograms, TheFirstWordNamesTheProgram) {
  EXPECT_EQ(command_line_program("cmd.exe /c schtasks /Run /TN x"), "cmd.exe");
  EXPECT_EQ(command_line_program("powershell\t-NoProfile"), "powershell");
  EXPECT_EQ(command_line_program("\"C:\\my apps\\vidiz-ovuv.exe\" --install"),
            "C:\\my apps\\vidiz-ovuv.exe");
  EXPECT_EQ(command_line_program("\"unclosed"), "unclosed");
  EXPECT_EQ(command_line_program(""), "");
}

TEST(SystemPrograms, OnlyBareTableNamesAreSystemPrograms) {
  struct Row {
    const char* name;
    const char* file;  // nullptr: not a system program
  } rows[] = {
      {"cmd.exe", "cmd.exe"},       {"CMD.EXE", "cmd.exe"},
      {"cmd", "cmd.exe"},           {"powershell", "powershell.exe"},
      {"explorer.exe", "explorer.exe"}, {"schtasks", "schtasks.exe"},
      {"cmd.com", nullptr},         {".\\cmd.exe", nullptr},
      {"C:\\evil\\cmd.exe", nullptr}, {"cmdx", nullptr},
      {".exe", nullptr},            {"", nullptr},
  };
  for (const Row& row : rows) {
    const auto program = find_system_program(row.name);
    if (row.file == nullptr) {
      EXPECT_FALSE(program) << row.name;
    } else {
      ASSERT_TRUE(program) << row.name;
      EXPECT_EQ(std::string(program->file), row.file) << row.name;
    }
  }
  EXPECT_EQ(find_system_program("powershell")->folder, SystemFolder::PowerShell);
  EXPECT_EQ(find_system_program("explorer")->folder, SystemFolder::Windows);
}

TEST(SystemPrograms, AbsolutePathsAreDriveOrUnc) {
  EXPECT_TRUE(is_absolute_windows_path("C:\\x\\y.exe"));
  EXPECT_TRUE(is_absolute_windows_path("z:\\y.exe"));
  EXPECT_TRUE(is_absolute_windows_path("\\\\server\\share\\y.exe"));
  EXPECT_FALSE(is_absolute_windows_path("C:y.exe"));
  EXPECT_FALSE(is_absolute_windows_path("\\y.exe"));
  EXPECT_FALSE(is_absolute_windows_path("y.exe"));
  EXPECT_FALSE(is_absolute_windows_path("1:\\y.exe"));
}

}  // namespace
}  // namespace qw
