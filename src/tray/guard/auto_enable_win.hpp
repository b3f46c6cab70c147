// The auto-enable: the proxy is switched on by itself, and the matched apps,
// which the guard froze until verified, thaw once the exit IP is the pinned
// one.
#pragma once

#include <string>

#include "tray/base/tray_state_win.hpp"

namespace qw {

// On the guard thread. Takes action_busy (or logs that another action holds
// it and returns), sets auto_enable_latch and auto_enable_verifying and
// starts the worker, which writes "on", checks the network defaults, starts
// the tunnel and verifies it for up to 60 s. Returns at once.
void auto_enable(const Tray& tray, std::string reason);

// A worker's verification succeeded and its hold ends: the frozen apps thaw
// when an app of no hold would run free now (the proxy verified on, or the
// settings leaving apps alone); otherwise they stay frozen until the next
// verified-on. How many thawed.
std::size_t thaw_when_free(TrayState& state);

}  // namespace qw
