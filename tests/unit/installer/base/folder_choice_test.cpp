/*
 * Covers how the installer gets folders out of plain text: the program's folder from an autostart
 * value, and the install folder and pin file from the user's profile.
 */
#include "installer/base/folder_choice.hpp"

#include <gtest/gtest.h>

namespace {

// Outer blanks and even doubled quotes are stripped before the folder is cut off. A bare program
// name has no folder and gives nullopt.
TEST(FolderChoice, AutostartValueGivesTheProgramsFolder) {
  const struct {
    const char* value;
    std::optional<std::string> folder;
  } rows[] = {
      {"\"C:\\Users\\me\\q w\\vidiz-ovuv.exe\"", "C:\\Users\\me\\q w"},
      {"  \"\"C:\\q\\vidiz-ovuv.exe\"\"\t\n", "C:\\q"},
      {"C:\\q\\vidiz-ovuv.exe", "C:\\q"},
      {"\"vidiz-ovuv.exe\"", std::nullopt},
      {"\"\"", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(qw::folder_of_autostart_value(row.value), row.folder) << row.value;
  }
}

// An empty profile counts like an absent one, and the result is then a relative path.
TEST(FolderChoice, DefaultFolderAndStatePinFollowTheProfile) {
  EXPECT_EQ(qw::default_install_folder(std::string("C:\\Users\\me")), "C:\\Users\\me\\quillon-watch");
  EXPECT_EQ(qw::default_install_folder(std::nullopt), ".\\quillon-watch");
  EXPECT_EQ(qw::default_install_folder(std::string()), ".\\quillon-watch");
  EXPECT_EQ(qw::state_pin_path(std::string("C:\\Users\\me")),
            "C:\\Users\\me\\.quillon-watch\\expected-exit-ip.txt");
  EXPECT_EQ(qw::state_pin_path(std::nullopt), ".quillon-watch\\expected-exit-ip.txt");
}

}  // namespace
