// Output of the one-shot modes of GUI-subsystem programs.
#pragma once

#include <string_view>

namespace qw {

// Standard output plus the console of the parent process, if any.
void console_print(std::string_view text);
// Bytes as they are to the inherited standard handle; failures ignored.
void write_stdout(std::string_view text);
void write_stderr(std::string_view text);

}  // namespace qw
