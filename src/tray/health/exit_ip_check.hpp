// The exit-IP checker's rules: its rhythm, its classification and one cycle
// behind injected seams, so the whole cycle runs natively in tests.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/domain/exit_ip_cache.hpp"
#include "tray/base/display_state.hpp"
#include "tray/base/tray_state.hpp"

namespace qw {

std::uint64_t checker_max_age_secs(bool window_open);
unsigned checker_wait_ms(bool window_open);
unsigned kicker_delay_ms(bool window_open);

struct CheckOutcome {
  DisplayState state;
  std::string ip_text;  // the exit IP, or "<no connectivity>"
};

// result: the exit IP, or none when no endpoint answered. A sing-box seen
// not running forces Off; one not yet observed does not. An IPv6 bypass
// read since the last tunnel change makes an On Off: traffic does not leave
// only from the pinned exit.
CheckOutcome classify_check(std::string_view pinned, const std::optional<std::string>& result,
                            SingBoxState sing_box_state, bool ipv6_bypass = false);

struct CheckerSeams {
  std::function<std::int64_t()> now;                                 // unix_now
  std::function<std::uint64_t()> now_ms;                             // a monotonic clock
  // lookup_exit_ip: none when no answer counted (the tunnel kept changing).
  std::function<std::optional<ExitIpLookup>(std::uint64_t)> lookup;
  std::function<void()> write_on;                                    // write_proxy_state(true)
  std::function<void()> post_refresh;                                // WM_TRAY_REFRESH
  // The ipv6_check setting, and the IPv6 feed's lookup beside this one
  // (with the same maximum age); either may be empty: no IPv6 check.
  std::function<bool()> ipv6_check;
  std::function<void(std::uint64_t)> kick_ipv6;
};

// What the checker thread keeps for itself.
struct CheckerThreadState {
  // The tunnel epoch its last reading was taken in; none before the first.
  std::optional<std::uint64_t> last_epoch;
};

// One cycle (read, classify, record, refresh); returns how long to wait on
// the checker's wake before the next one. The first cycle after a tunnel
// change (and the first of all) probes past the shared cache, which may
// hold an answer from before it.
unsigned run_checker_cycle(TrayState& state, CheckerThreadState& own, const CheckerSeams& seams);

// One lookup of the IPv6 feed, offered to the IPv6 reading. True when it
// changed whether a bypass is read: the checker should judge again.
bool run_ipv6_cycle(TrayState& state,
                    const std::function<std::optional<ExitIpLookup>(std::uint64_t)>& lookup,
                    std::uint64_t max_age_secs);

}  // namespace qw
