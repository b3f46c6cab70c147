#include "watcher/check_once_win.hpp"

#include "core/console.hpp"
#include "core/endpoints.hpp"
#include "core/probe.hpp"
#include "watcher/check_once.hpp"

namespace qw {

int run_check_once(WatcherShared& shared) {
  const std::string expected = expected_ip_of(shared);
  // First, so that a slow probe does not leave the console silent.
  console_print(check_once_expected_line(expected));
  const auto exit_ip = probe_exit_ip();
  const CheckOnceVerdict verdict = check_once_verdict(expected, exit_ip, IP_ECHO_ENDPOINTS[0].host);
  console_print(verdict.text);
  return verdict.exit_code;
}

}  // namespace qw
