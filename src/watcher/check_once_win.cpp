#include "watcher/check_once_win.hpp"

#include "core/domain/endpoints.hpp"
#include "core/domain/probe_pair_win.hpp"
#include "core/domain/settings_win.hpp"
#include "core/support/console_win.hpp"
#include "watcher/check_once.hpp"

namespace qw {

int run_check_once(WatcherShared& shared) {
  const std::string pinned = pinned_ip_of(shared);
  // First, so that a slow probe does not leave the console silent.
  console_print(check_once_pinned_line(pinned));
  std::optional<Ipv6CheckInput> ipv6;
  if (setting_enabled("ipv6_check")) ipv6 = Ipv6CheckInput{pinned_ipv6_of(shared), std::nullopt};
  // Side by side: the check takes as long as the slower of the two.
  ExitPair exits = probe_exit_pair(ipv6.has_value());
  if (ipv6) ipv6->ip = std::move(exits.ipv6);
  const CheckOnceVerdict verdict =
      check_once_verdict(pinned, exits.ipv4, IP_ECHO_ENDPOINTS[0].host, ipv6);
  console_print(verdict.text);
  return verdict.exit_code;
}

}  // namespace qw
