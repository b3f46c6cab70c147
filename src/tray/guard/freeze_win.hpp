// Freezing matched apps (suspending every thread of their processes) and
// thawing them again.
#pragma once

#include <cstdint>
#include <vector>

#include "core/win/handles.hpp"

namespace qw {

using FrozenProcesses = std::vector<win::ScopedHandle>;

// Freezes each id that still is a matched app when it is opened (its image
// name, and for node.exe the command-line rule with the exclusions, checked
// on the very handle that is then suspended), so an id that the system gave
// to another process meanwhile is never frozen; the tray itself never is.
// Logs "suspended pid {pid} until tunnel is verified" for each; returns
// their handles in id order. Ids that cannot be opened, confirmed or
// suspended are skipped silently.
FrozenProcesses suspend_processes(const std::vector<std::uint32_t>& ids);

// Thaws each process (one that ended meanwhile is simply passed over) and
// closes the handles.
void resume_processes(FrozenProcesses frozen);

// The process ids of frozen handles.
std::vector<std::uint32_t> frozen_ids(const FrozenProcesses& frozen);

}  // namespace qw
