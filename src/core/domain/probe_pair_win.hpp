// Both exits at once, for the one-shot checks (the watcher's --check-once,
// the doctor, the installer's pin question): the IPv6 probe runs on a
// thread of its own beside the IPv4 one, so a check takes as long as the
// slower of the two, not their sum.
#pragma once

#include <optional>
#include <string>

namespace qw {

struct ExitPair {
  std::optional<std::string> ipv4;  // none: no connectivity
  std::optional<std::string> ipv6;  // none: no IPv6 path out (or not asked)
};

// want_ipv6 false: only the IPv4 probe. Blocks; never on a window thread.
ExitPair probe_exit_pair(bool want_ipv6);

}  // namespace qw
