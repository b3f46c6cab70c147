// The exit-IP probe: asks the echo endpoints directly (the shared cache of
// its answers is core/domain/exit_ip_cache_win.hpp). Blocks; never call it
// on a window thread.
#pragma once

#include <optional>
#include <string>

namespace qw {

// Asks the IPv4 echo endpoints in order over IPv4 only; the first address
// wins, none when all fail.
std::optional<std::string> probe_exit_ip();
// The same within budget_ms in all (connections, sends and receives; name
// resolution is the system's): none when the budget runs out first.
std::optional<std::string> probe_exit_ip_within(unsigned budget_ms);
// Asks the IPv6 echo endpoints over IPv6 only: the IPv6 exit, or none when
// there is no IPv6 path out (or no endpoint answered).
std::optional<std::string> probe_exit_ipv6();

}  // namespace qw
