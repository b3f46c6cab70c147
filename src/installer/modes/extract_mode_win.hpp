// "--extract <dir>": the payloads written into dir and listed, nothing else.
#pragma once

#include <string>

namespace qw {

// Exit code 0; a failed write ends the process through fail_and_exit.
int run_extract(const std::string& dir);

}  // namespace qw
