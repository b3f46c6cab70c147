// The command lines that run and end the tunnel task, with the task name
// carried as one unchanged schtasks argument through every layer:
//   schtasks parses its command line by the C runtime rules;
//   cmd.exe /c expands %var% and strips ^ escapes (and would toggle quote
//   mode on every ");
//   the elevated lines nest the cmd text in a PowerShell single-quoted
//   string, inside a double-quoted -Command argument of powershell.exe, and
//   Start-Process joins its -ArgumentList items with blanks into cmd.exe's
//   command line.
// The default name needs none of it and yields the plain lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qw {

// One argument for the C runtime's parser: unchanged when it holds no blank,
// tab, line break or quote and is not empty; otherwise quoted, with
// backslashes doubled where they precede a quote.
std::string quote_crt_argument(std::string_view arg);
// Always quoted by the same rules (for powershell's -Command text).
std::string quote_crt_argument_always(std::string_view arg);
// Text that cmd.exe passes on unchanged: every cmd metacharacter, the quote
// included, gets a caret, so cmd never enters quote mode; the character
// after a % gets one too, so no %name% can name a variable.
std::string escape_for_cmd(std::string_view text);
// The inside of a PowerShell single-quoted string: every single quote,
// U+2018..U+201B included, doubled.
std::string escape_for_ps_single_quotes(std::string_view text);

// The name as cmd.exe must see it after /c; none when no quoting can carry
// it (a CR or LF ends cmd's command).
std::optional<std::string> task_name_for_cmd(std::string_view task);

// The full command lines; none when the name cannot be carried.
std::optional<std::string> start_command_line(std::string_view task);
std::optional<std::string> start_elevated_command_line(std::string_view task);
std::optional<std::string> end_command_line(std::string_view task);
std::string kill_sing_box_command_line();
std::optional<std::string> stop_elevated_command_line(std::string_view task);

}  // namespace qw
