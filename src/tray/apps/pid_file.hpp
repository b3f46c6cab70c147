// claude-pids.txt in the program folder: the ids of the node.exe claude-code
// processes as the background PowerShell query last wrote them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/domain/suite_names.hpp"

namespace qw {

// One id per line (LF, with a CR before it dropped), trimmed; a line counts
// when it is an unsigned 32-bit decimal with an optional leading "+", any
// other line (a half-written one, say) is ignored. In file order.
std::vector<std::uint32_t> parse_pid_file(std::string_view text);

// The claude.exe ids and the file's ids, ascending and distinct.
std::vector<std::uint32_t> merge_detected(std::vector<std::uint32_t> claude_ids,
                                          const std::vector<std::uint32_t>& file_ids);

}  // namespace qw
