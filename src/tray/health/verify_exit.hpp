// The verification that an auto-enable and a tuning run wait for: the exit
// IP probed every 2 s until it is the pinned one, for 60 s of real time,
// each probe bounded by what is left of them (the last by one pause at most). Behind seams, so it runs
// natively in tests with a fake clock.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tray/base/exit_reading.hpp"

namespace qw {

inline constexpr unsigned VERIFY_WINDOW_MS = 60000;
inline constexpr unsigned VERIFY_PAUSE_MS = 2000;

// How often the IPv6 side is looked at once the IPv4 exit verified.
inline constexpr unsigned VERIFY_IPV6_LOOK_MS = 100;

struct VerifySeams {
  std::function<std::uint64_t()> now_ms;  // a monotonic clock
  std::function<void(unsigned ms)> sleep;
  std::function<std::optional<std::string>(unsigned budget_ms)> probe;
  // The IPv6 reading (of the IPv6 feed) is clean now: read since the last
  // tunnel change, and no bypass. Empty: no IPv6 condition.
  std::function<bool()> ipv6_clean;
};

// True once a probe that began after the last tunnel change answered the
// pinned exit IP (every answer is offered to reading) and, while that
// answer still counts, the IPv6 side reads clean; false when the window
// passes first. An empty pin never verifies.
bool verify_exit_ip(ReadingRecord& reading, std::string_view pinned, const VerifySeams& seams);

}  // namespace qw
