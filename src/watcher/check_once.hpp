// The report of the one-shot health check "--check-once".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qw {

// The first line, printed before the probe.
std::string check_once_pinned_line(std::string_view pinned);

struct CheckOnceVerdict {
  std::string text;  // the remaining lines, each ending in LF
  int exit_code;     // 0 OK, 1 leak, 2 offline, 3 no pinned IP, 4 IPv6 bypass
};

inline constexpr int CHECK_ONCE_IPV6_BYPASS = 4;

// The IPv6 side of the check, when the ipv6_check setting is on.
struct Ipv6CheckInput {
  std::string pin;                 // empty: nothing pinned for IPv6
  std::optional<std::string> ip;   // none: no IPv6 path out
};

// Connectivity is judged before configuration; a wrong IPv4 exit before an
// IPv6 bypass, and an IPv6 bypass before everything else: it is a way out
// past the tunnel whatever the IPv4 side says.
CheckOnceVerdict check_once_verdict(std::string_view pinned,
                                    const std::optional<std::string>& exit_ip,
                                    std::string_view first_host,
                                    const std::optional<Ipv6CheckInput>& ipv6 = std::nullopt);

}  // namespace qw
