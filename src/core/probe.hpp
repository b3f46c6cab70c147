// The exit-IP probe: asks the echo endpoints directly (the shared cache of
// its answers is core/exit_ip_cache.hpp). Blocks; never call it on a window
// thread.
#pragma once

#include <optional>
#include <string>

namespace qw {

// Asks the echo endpoints in order; the first address wins, none when all fail.
std::optional<std::string> probe_exit_ip();
// The same within budget_ms in all (connections, sends and receives; name
// resolution is the system's): none when the budget runs out first.
std::optional<std::string> probe_exit_ip_within(unsigned budget_ms);

}  // namespace qw
