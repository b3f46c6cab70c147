/*
 * Runs parse_setup_command() over a table of argument lists and compares the mode, the folder and
 * the silent flag it returns. The three are checked separately, because the silent switch is found
 * independently of the mode.
 */
#include "installer/modes/install_options.hpp"

#include <gtest/gtest.h>

namespace {

using Args = std::vector<std::string>;
using qw::SetupMode;

// args starts with the program's own name, as a real command line does; one row leaves even that
// out.
struct Case {
  Args args;
  SetupMode mode;
  std::string folder;
  bool silent;
};

// Brackets keep the arguments apart in a failure message, so that an empty one shows as [] and a
// blank inside one is not taken for a gap.
std::string joined(const Args& args) {
  std::string out;
  for (const auto& a : args) out += "[" + a + "]";
  return out;
}

// Extract wins over uninstall, and uninstall over --dir, whatever their order. Of a repeated
// option the first counts: --DIR x --dir y gives x. Without a value --dir falls back to choosing a
// folder, but --extract asks for the usage text. The folder stays empty in modes that take none,
// as with --dir C:\x --uninstall.
TEST(InstallOptions, ModeFolderAndSilenceByTable) {
  const Case cases[] = {
      {{"setup.exe"}, SetupMode::InstallChoose, "", false},
      {{"setup.exe", "/s"}, SetupMode::InstallChoose, "", true},
      {{"setup.exe", "--SILENT"}, SetupMode::InstallChoose, "", true},
      {{"setup.exe", "-silent", "--silent=1", "/silent", "S"}, SetupMode::InstallChoose, "", false},
      {{"setup.exe", "--dir"}, SetupMode::InstallChoose, "", false},
      {{"setup.exe", "--dir", "C:\\a b"}, SetupMode::InstallInto, "C:\\a b", false},
      {{"setup.exe", "--DIR", "x", "--dir", "y"}, SetupMode::InstallInto, "x", false},
      {{"setup.exe", "--dir", "C:\\x", "--uninstall"}, SetupMode::Uninstall, "", false},
      {{"setup.exe", "--uninstall", "--extract", "D:\\out"}, SetupMode::Extract, "D:\\out", false},
      {{"setup.exe", "--extract"}, SetupMode::ExtractUsage, "", false},
      {{"setup.exe", "/S", "--extract"}, SetupMode::ExtractUsage, "", true},
      // A value is taken as it is, even when it spells an option.
      {{"setup.exe", "--extract", "--silent"}, SetupMode::Extract, "--silent", true},
      {{"setup.exe", "--dir", "--uninstall"}, SetupMode::Uninstall, "", false},
      {{"setup.exe", "--extract", "", "--extract", "b"}, SetupMode::Extract, "", false},
      {{"setup.exe", "--Extract", "Out Dir"}, SetupMode::Extract, "Out Dir", false},
      // Only ASCII letters fold: a dotless capital I is not an i.
      {{"setup.exe", "--S\xC4\xB0LENT"}, SetupMode::InstallChoose, "", false},
      {{}, SetupMode::InstallChoose, "", false},
  };
  for (const Case& c : cases) {
    const qw::SetupCommand command = qw::parse_setup_command(c.args);
    EXPECT_EQ(command.mode, c.mode) << joined(c.args);
    EXPECT_EQ(command.folder, c.folder) << joined(c.args);
    EXPECT_EQ(command.silent, c.silent) << joined(c.args);
  }
}

}  // namespace
