/*
 * Runs the polling on a detached thread that sets up its loop record and environment once, then
 * alternates a cycle and a sleep without end. Results leave it through the shared record and a
 * message posted to the window.
 */
#include "watcher/win/poll_loop_win.hpp"

#include <new>

#include "core/probe.hpp"
#include "core/process_list.hpp"
#include "core/settings_store.hpp"
#include "core/state_files.hpp"
#include "core/state_rules.hpp"
#include "core/win/detached_thread_win.hpp"
#include "watcher/poll_cycle.hpp"
#include "watcher/watcher_constants.hpp"

namespace qw::win {
namespace {

PollEnvironment real_environment(HWND window) {
  return PollEnvironment{
      [] { return cached_exit_ip(POLL_CACHE_MAX_AGE_SECS); },
      [] { return proxy_marked_off(); },
      [] { return tunnel_process_running(); },
      [] { return setting_enabled("banner"); },
      // A lost post is made good by the next cycle.
      [window](BannerState state) {
        ::PostMessageW(window, WM_APP_STATE, static_cast<WPARAM>(state), 0);
      },
  };
}

void poll_loop(HWND window, WatcherShared* shared) noexcept {
  try {
    // Setup sits outside the inner try: an exception here ends the thread, while one inside a
    // cycle costs only that cycle.
    PollLoopState loop = start_poll_loop(*shared);
    const PollEnvironment env = real_environment(window);
    // The sleep follows the work, so cycles start 15 s apart plus the time the cycle itself took.
    while (true) {
      try {
        run_poll_cycle(loop, *shared, env);
      } catch (...) {
        // Out of memory in one cycle: keep watching, the next one retries.
      }
      ::Sleep(POLL_INTERVAL_MS);
    }
  } catch (...) {
  }
}

}  // namespace

bool tunnel_process_running() { return any_process_with_image(TUNNEL_IMAGE); }

bool start_poll_thread(HWND window, WatcherShared& shared) {
  try {
    // The thread keeps a pointer to shared for as long as it runs, so the record must outlive it.
    return start_detached_thread([window, &shared] { poll_loop(window, &shared); });
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace qw::win
