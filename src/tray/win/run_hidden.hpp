// Running system commands without a window, with a time-out.
#pragma once

#include <cstdint>
#include <string_view>

namespace qw {

// Runs the command line hidden and waits at most timeout_ms. Returns the
// child's exit code, 259 when it still runs at the time-out (it is left
// running), or 0xFFFFFFFF when it could not be created. Blocks: worker
// threads and one-shot modes only.
std::uint32_t run_hidden(std::string_view command_line, unsigned timeout_ms);

}  // namespace qw
