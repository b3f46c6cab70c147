// The auto-enable: matched apps are frozen, the proxy is switched on and
// the apps thaw once the exit IP is the pinned one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tray/shell/tray_shell_objects_win.hpp"

namespace qw {

// On the guard thread. Takes action_busy (or logs that another action holds
// it and returns), sets auto_enable_latch and starts the worker, which
// freezes ids (possibly none), writes "on", checks the network defaults,
// starts the tunnel and verifies it for up to 60 s. Returns at once.
void auto_enable(const Tray& tray, std::vector<std::uint32_t> ids, std::string reason);

}  // namespace qw
