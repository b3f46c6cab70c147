// Which processes of the system's list the suite counts: those of this
// program's own session, and the tunnel a task runs in the services' session.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/support/process_entry.hpp"

namespace qw {

// The entries of own_pid's session, and a sing-box.exe of the services'
// session, the idle process (id 0) left out; none when own_pid is not among
// them (a list that does not show the caller itself is not one to trust).
inline constexpr std::uint32_t SERVICES_SESSION = 0;
std::optional<std::vector<ProcessEntry>> own_session_entries(const std::vector<ProcessEntry>& all,
                                                             std::uint32_t own_pid);

}  // namespace qw
