// Opening a process that the process list showed, as that very process.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "core/support/handles_win.hpp"

namespace qw {

// The process's creation time in the system's 100 ns units; needs
// PROCESS_QUERY_LIMITED_INFORMATION.
std::optional<std::uint64_t> process_creation_time(HANDLE process);

// Opens pid with access (PROCESS_QUERY_LIMITED_INFORMATION is added for the
// check) and confirms on the handle that it is the process created at
// created: an id the system handed to another process since is never
// opened. Null when the process cannot be opened (the system's error set,
// ERROR_ACCESS_DENIED for one not ours) or is not that one (ERROR_NOT_FOUND).
ScopedHandle open_listed_process(std::uint32_t pid, std::uint64_t created, DWORD access);

// The ids whose processes still run. The list can show a process for a
// moment after it ended (Wine does, and Windows while a handle to it is
// open); one that cannot be opened is kept, as nothing tells it ended.
std::vector<std::uint32_t> still_running(const std::vector<std::uint32_t>& pids);

}  // namespace qw
