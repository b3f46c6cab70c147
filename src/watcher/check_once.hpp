// The report of the one-shot health check "--check-once".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qw {

// The first line, printed before the probe.
std::string check_once_expected_line(std::string_view expected);

struct CheckOnceVerdict {
  std::string text;  // the remaining lines, each ending in LF
  int exit_code;     // 0 OK, 1 leak, 2 offline, 3 no expected IP
};

// Connectivity is judged before configuration.
CheckOnceVerdict check_once_verdict(std::string_view expected,
                                    const std::optional<std::string>& exit_ip,
                                    std::string_view first_host);

}  // namespace qw
