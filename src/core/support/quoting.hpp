// Quoting text so that it reaches a program as one unchanged piece through
// the layers of a Windows command line:
//   a program parses its command line by the C runtime rules;
//   cmd.exe /c expands %var%, strips ^ escapes and toggles quote mode on ";
//   PowerShell reads a single-quoted string with '' (and U+2018..U+201B
//   doubled) as one quote.
#pragma once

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

}  // namespace qw
