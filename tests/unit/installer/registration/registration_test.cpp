#include "core/domain/suite_names.hpp"
#include "installer/registration/registration.hpp"

#include <gtest/gtest.h>

#include "shell_models.hpp"

namespace {

TEST(Registration, KeepaliveTaskLineReachesSchtasksAsSixOptions) {
  const std::string launcher = "C:\\Users\\me\\my q & w (1)\\hidden.vbs";
  const std::string line = qw::keepalive_create_command_line(launcher);
  EXPECT_EQ(line,
            "schtasks /Create /TN \"quillon-apps-keepalive\" /TR \"wscript.exe \\\"C:\\Users\\me\\my "
            "q & w (1)\\hidden.vbs\\\"\" /SC MINUTE /MO 1 /F");
  // What schtasks itself reads: the action is wscript.exe with the quoted path.
  const std::vector<std::string> args = qw::shell_models::crt_split(line);
  // The escaped quotes come out as plain ones inside a single argument, so the action stays whole
  // despite the blanks, the & and the brackets in the path. In all there are eleven arguments: the
  // program, six options and four values.
  const std::vector<std::string> expected = {
      "schtasks", "/Create", "/TN",     "quillon-apps-keepalive",
      "/TR",      "wscript.exe \"" + launcher + "\"",
      "/SC",      "MINUTE",  "/MO",     "1", "/F"};
  EXPECT_EQ(args, expected);
}

TEST(Registration, UninstallEntryHasNineValuesInOrder) {
  const auto values = qw::uninstall_entry_values("C:\\a b", "C:\\a b\\quillon-watch-setup.exe",
                                                 "C:\\a b\\vidiz-ovuv.exe");
  // The loop below runs over values but also indexes expected, so it must not start with a
  // different count.
  ASSERT_EQ(values.size(), 9u);
  const struct {
    const char* name;
    bool is_dword;
    const char* text;
  } expected[] = {
      {"DisplayName", false, "quillon-watch"},
      {"DisplayVersion", false, qw::PRODUCT_VERSION},
      {"Publisher", false, "rowanfell"},
      {"InstallLocation", false, "C:\\a b"},
      {"DisplayIcon", false, "C:\\a b\\vidiz-ovuv.exe"},
      {"UninstallString", false, "\"C:\\a b\\quillon-watch-setup.exe\" --uninstall"},
      {"QuietUninstallString", false, "\"C:\\a b\\quillon-watch-setup.exe\" --uninstall --silent"},
      {"NoModify", true, ""},
      {"NoRepair", true, ""},
  };
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Both names are C strings, so their characters are compared, not their addresses.
    EXPECT_STREQ(values[i].name, expected[i].name) << i;
    EXPECT_EQ(values[i].is_dword, expected[i].is_dword) << expected[i].name;
    // A number row is checked for 1, and its empty text in the table is not looked at. In the text
    // rows the setup path is quoted within the command, because the folder contains a blank.
    if (values[i].is_dword) {
      EXPECT_EQ(values[i].number, 1u) << expected[i].name;
    } else {
      EXPECT_EQ(values[i].text, expected[i].text) << expected[i].name;
    }
  }
}

}  // namespace
