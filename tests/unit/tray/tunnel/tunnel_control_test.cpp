// The tunnel task's command lines, checked two ways: the default name gives
// the exact plain lines, and hostile names survive models of every layer
// (cmd.exe, the C runtime's argv rules, PowerShell's single quotes,
// Start-Process's joining) whole and unchanged.
#include "tray/tunnel/tunnel_control.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "shell_models.hpp"

namespace qw {
namespace {

using namespace shell_models;

// The variables that the cmd.exe model can expand. HOSTILE_NAMES holds %A% and %PATH%, so a name
// whose percent signs lost their protection would come back as expanded or C:\Windows and fail the
// argv comparison.
const std::map<std::string, std::string> ENV = {
    {"PATH", "C:\\Windows"}, {"A", "expanded"}, {"TEMP", "C:\\Temp"}};

// Takes one command as cmd_run leaves it, with cmd.exe's own escapes already consumed, so only the
// C runtime's splitting is left to model.
std::vector<std::string> schtasks_argv(const std::string& cmd_command) {
  return crt_split(cmd_command);
}

// What cmd.exe runs for a plain "cmd.exe /c ..." line.
CmdResult through_cmd(const std::string& line) {
  const std::string prefix = "cmd.exe /c ";
  EXPECT_EQ(line.substr(0, prefix.size()), prefix);
  return cmd_run(line.substr(prefix.size()), ENV);
}

// What cmd.exe runs for an elevated line, through powershell.exe's argv,
// the PowerShell string and Start-Process.
CmdResult through_powershell(const std::string& line) {
  // Undoes the layers in the order Windows meets them: argv splitting first, then PowerShell's
  // quotes, then cmd.exe.
  const std::vector<std::string> argv = crt_split(line);
  EXPECT_EQ(argv.size(), 4u) << line;
  // The ASSERT macros need a void function, so the size is checked by hand before argv[0] to
  // argv[3] are read. The empty result then stops the caller at its commands.size() check.
  if (argv.size() != 4) return {};
  EXPECT_EQ(argv[0], "powershell");
  EXPECT_EQ(argv[1], "-NoProfile");
  EXPECT_EQ(argv[2], "-Command");
  const std::string head = "Start-Process -Verb RunAs -FilePath 'cmd.exe' -ArgumentList ";
  EXPECT_EQ(argv[3].substr(0, head.size()), head);
  const auto items = ps_single_quoted_items(argv[3], head.size());
  EXPECT_EQ(items.size(), 2u) << argv[3];
  if (items.size() != 2) return {};
  EXPECT_EQ(items[0], "/c");
  // Start-Process joins its list with spaces, so items[1] is what follows /c, the same text that
  // through_cmd passes on after its prefix.
  return cmd_run(items[1], ENV);
}

TEST(TaskCommands, DefaultNameGivesThePlainLines) {
  EXPECT_EQ(*start_command_line("sing-box-tun"), "cmd.exe /c schtasks /Run /TN sing-box-tun");
  EXPECT_EQ(*end_command_line("sing-box-tun"), "cmd.exe /c schtasks /End /TN sing-box-tun");
  EXPECT_EQ(kill_sing_box_command_line(), "cmd.exe /c taskkill /F /IM sing-box.exe");
  EXPECT_EQ(*start_elevated_command_line("sing-box-tun"),
            "powershell -NoProfile -Command \"Start-Process -Verb RunAs -FilePath 'cmd.exe' "
            "-ArgumentList '/c','schtasks /Run /TN sing-box-tun'\"");
  // The single & makes cmd.exe run taskkill whatever schtasks returned, and one elevation covers
  // both. It stands inside PowerShell's single quotes, so only cmd.exe acts on it.
  EXPECT_EQ(*stop_elevated_command_line("sing-box-tun"),
            "powershell -NoProfile -Command \"Start-Process -Verb RunAs -FilePath 'cmd.exe' "
            "-ArgumentList '/c','schtasks /End /TN sing-box-tun & taskkill /F /IM sing-box.exe'\"");
}

// Carets are for cmd.exe, which drops them; the quotes are for the argv rules. So ^"my tun^"
// becomes "my tun" and then the one argument my tun. A trailing backslash needs nothing while
// there is no closing quote for it to escape, and an empty name needs an explicit pair of quotes
// or /TN would have no value.
TEST(TaskCommands, OnlyNamesThatNeedItAreQuotedOrEscaped) {
  EXPECT_EQ(*task_name_for_cmd("my-tun_2.x"), "my-tun_2.x");
  EXPECT_EQ(*task_name_for_cmd("tun\\"), "tun\\");
  EXPECT_EQ(*task_name_for_cmd("my tun"), "^\"my tun^\"");
  EXPECT_EQ(*task_name_for_cmd("a&b"), "a^&b");
  EXPECT_EQ(*task_name_for_cmd(""), "^\"^\"");
}

// Each name aims at one or more layers: spaces, quotes and backslashes at argv splitting,
// operators, carets and percent signs at cmd.exe, and the apostrophe at PowerShell. The byte
// escapes include U+2018 to U+201B, which PowerShell also takes as single quotes.
const char* const HOSTILE_NAMES[] = {
    "my tun",         "tab\there",       "quote\"inside",   "\"",
    "a&b",            "a & calc",        "pipe|name",       "less<than",
    "more>than",      "caret^name",      "^",               "%PATH%",
    "%A%",            "%PATH:C=X%",      "%%A%%",           "50%",
    "%",              "it's",            "'",               "\xE2\x80\x98left\xE2\x80\x99right",
    "\xE2\x80\x9A\xE2\x80\x9B", "trailing\\",  "two words\\",      "back\\\"slash",
    "\\\\server\\x",  "(paren)",         "!bang!",          "semi;comma,eq=",
    "",               "caf\xC3\xA9 tun", "%^%",             "a\"&\"b",
    "\"quoted\" & '%A%' ^| <x>",
};

TEST(TaskCommands, HostileNamesReachSchtasksAsOneUnchangedArgument) {
  for (const char* name : HOSTILE_NAMES) {
    SCOPED_TRACE(std::string("name [") + name + "]");
    const std::vector<std::string> want_run = {"schtasks", "/Run", "/TN", name};
    const std::vector<std::string> want_end = {"schtasks", "/End", "/TN", name};
    const std::vector<std::string> want_kill = {"taskkill", "/F", "/IM", "sing-box.exe"};

    const CmdResult start = through_cmd(*start_command_line(name));
    EXPECT_FALSE(start.redirected);
    // More than one command would mean that an & or | from the name acted as an operator. The
    // check is fatal because commands[0] is read next, so a failure also ends the loop over the
    // remaining names.
    ASSERT_EQ(start.commands.size(), 1u);
    EXPECT_EQ(schtasks_argv(start.commands[0]), want_run);

    const CmdResult end = through_cmd(*end_command_line(name));
    EXPECT_FALSE(end.redirected);
    ASSERT_EQ(end.commands.size(), 1u);
    EXPECT_EQ(schtasks_argv(end.commands[0]), want_end);

    const CmdResult start_up = through_powershell(*start_elevated_command_line(name));
    EXPECT_FALSE(start_up.redirected);
    ASSERT_EQ(start_up.commands.size(), 1u);
    EXPECT_EQ(schtasks_argv(start_up.commands[0]), want_run);

    const CmdResult stop_up = through_powershell(*stop_elevated_command_line(name));
    EXPECT_FALSE(stop_up.redirected);
    // Two commands are right here: the & of the stop line itself must still act while one inside
    // the name must not.
    ASSERT_EQ(stop_up.commands.size(), 2u);
    EXPECT_EQ(schtasks_argv(stop_up.commands[0]), want_end);
    EXPECT_EQ(crt_split(stop_up.commands[1]), want_kill);
  }
}

// The four builders return an empty optional for such names, so a caller must test the result
// before dereferencing it.
TEST(TaskCommands, LineBreaksCannotBeCarriedSoNoLineIsBuilt) {
  for (const char* name : {"a\nb", "a\rb", "\n"}) {
    EXPECT_FALSE(start_command_line(name));
    EXPECT_FALSE(start_elevated_command_line(name));
    EXPECT_FALSE(end_command_line(name));
    EXPECT_FALSE(stop_elevated_command_line(name));
  }
}

}  // namespace
}  // namespace qw
