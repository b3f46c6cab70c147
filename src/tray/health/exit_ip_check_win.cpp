#include "tray/health/exit_ip_check_win.hpp"

#include "core/domain/exit_ip_cache_win.hpp"
#include "core/domain/ipv6_feed_win.hpp"
#include "core/domain/settings_win.hpp"
#include "core/domain/state_files_win.hpp"
#include "core/support/worker_loop.hpp"
#include "tray/base/fatal_hook_win.hpp"
#include "tray/base/tray_constants.hpp"
#include "tray/base/tray_log_win.hpp"
#include "tray/health/exit_ip_check.hpp"

namespace qw {

void exit_ip_checker_main(Tray tray) {
  // Auto-reset: a wake that arrives mid-cycle stays set and ends the next
  // wait at once; more wakes than one are not counted. Never closed: other
  // threads may signal it at any time, even after this worker failed, and a
  // closed handle's value could by then name something else.
  const HANDLE wake = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  tray.shell.checker_wake.store(wake);
  const HWND window = tray.window;
  // Lives as long as the process, as its thread does.
  Ipv6Feed& feed = *new Ipv6Feed;
  feed.start(
      [tray](std::uint64_t max_age) {
        // The display follows a bypass that came or went at once, and the
        // tooltip follows every reading.
        if (run_ipv6_cycle(tray.state, [](std::uint64_t age) { return lookup_exit_ipv6(age); },
                           max_age)) {
          wake_checker(tray.shell);
        }
        post_tray_refresh(tray.window);
      },
      log_panic);
  const CheckerSeams seams{
      [] { return unix_now(); },
      [] { return static_cast<std::uint64_t>(::GetTickCount64()); },
      [](std::uint64_t max_age) { return lookup_exit_ip(max_age); },
      [] { write_proxy_state(true); },
      [window] { post_tray_refresh(window); },
      [] { return setting_enabled("ipv6_check"); },
      [&feed](std::uint64_t max_age) { feed.kick(max_age); },
  };
  CheckerThreadState own;
  // A cycle that throws waits the plain interval.
  unsigned wait_ms = CHECKER_WAIT_MS;
  run_worker_loop(
      "exit-IP checker cycle",
      [&] {
        wait_ms = CHECKER_WAIT_MS;
        wait_ms = run_checker_cycle(tray.state, own, seams);
      },
      [&](bool) {
        if (wake != nullptr) {
          ::WaitForSingleObject(wake, wait_ms);
        } else {
          ::Sleep(wait_ms);
        }
      },
      log_panic);
}

}  // namespace qw
