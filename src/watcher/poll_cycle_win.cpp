#include "watcher/poll_cycle_win.hpp"

#include <new>
#include <vector>

#include "core/console.hpp"
#include "core/detached_thread_win.hpp"
#include "core/exit_ip_cache.hpp"
#include "core/handles_win.hpp"
#include "core/process_list.hpp"
#include "core/process_open_win.hpp"
#include "core/settings.hpp"
#include "core/state_files.hpp"
#include "core/suite_names.hpp"
#include "core/worker_loop.hpp"
#include "watcher/poll_cycle.hpp"
#include "watcher/watcher_constants.hpp"

namespace qw {
namespace {

PollSeams real_seams(HWND window) {
  return PollSeams{
      [](bool fresh) { return lookup_exit_ip(fresh ? 0 : CACHE_MAX_AGE_SECS); },
      [] { return proxy_marked_off(); },
      [] { return tunnel_process_running(); },
      [] { return setting_enabled("banner"); },
      // A lost post is made good by the next cycle.
      [window](BannerState state) {
        ::PostMessageW(window, WM_APP_STATE, static_cast<WPARAM>(state), 0);
      },
  };
}

// Until the next poll is due or a running tunnel process ends, whichever
// comes first: a tunnel's death is reported within moments, not at the
// next turn of the 15 s rhythm. True when a tunnel process ended.
bool wait_for_tunnel_or_poll() {
  std::vector<ScopedHandle> owned;
  std::vector<HANDLE> handles;
  for (const std::uint32_t pid : find_pids_by_image(TUNNEL_IMAGE)) {
    // Waiting needs nothing more than SYNCHRONIZE.
    ScopedHandle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
    if (!process || handles.size() == MAXIMUM_WAIT_OBJECTS) continue;
    handles.push_back(process.get());
    owned.push_back(std::move(process));
  }
  const DWORD count = static_cast<DWORD>(handles.size());
  // One that ended but is still listed would end the wait at once, every
  // time: then the plain pause.
  if (count == 0 || ::WaitForMultipleObjects(count, handles.data(), FALSE, 0) != WAIT_TIMEOUT) {
    ::Sleep(POLL_INTERVAL_MS);
    return false;
  }
  const DWORD woke = ::WaitForMultipleObjects(count, handles.data(), FALSE, POLL_INTERVAL_MS);
  return woke >= WAIT_OBJECT_0 && woke < WAIT_OBJECT_0 + count;
}

// The pause after every cycle; a wait that fails (out of memory) is the
// plain interval.
bool wait_for_next_poll() noexcept {
  try {
    return wait_for_tunnel_or_poll();
  } catch (...) {
    ::Sleep(POLL_INTERVAL_MS);
    return false;
  }
}

// The watcher keeps no log: its PANIC goes to standard error.
void report_panic(const std::string& description) {
  write_stderr("quillon-watch: PANIC: " + description + "\n");
}

void poll_loop(HWND window, WatcherShared* shared) noexcept {
  try {
    PollLoopState loop = start_poll_loop(*shared);
    const PollSeams seams = real_seams(window);
    bool tunnel_ended = false;
    run_worker_loop(
        "poll cycle", [&] { run_poll_cycle(loop, *shared, seams, tunnel_ended); },
        [&](bool) { tunnel_ended = wait_for_next_poll(); }, report_panic);
  } catch (...) {
  }
}

}  // namespace

bool tunnel_process_running() {
  const auto pids = snapshot_pids_by_image(TUNNEL_IMAGE);
  return pids && !still_running(*pids).empty();
}

bool start_poll_thread(HWND window, WatcherShared& shared) {
  try {
    return start_detached_thread([window, &shared] { poll_loop(window, &shared); });
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace qw
