#include "watcher/poll_cycle_win.hpp"

#include <new>
#include <vector>

#include "core/domain/exit_ip_cache_win.hpp"
#include "core/domain/ipv6_feed_win.hpp"
#include "core/domain/process_list_win.hpp"
#include "core/domain/settings_win.hpp"
#include "core/domain/state_files_win.hpp"
#include "core/domain/suite_names.hpp"
#include "core/support/console_win.hpp"
#include "core/support/detached_thread_win.hpp"
#include "core/support/handles_win.hpp"
#include "core/support/process_open_win.hpp"
#include "core/support/process_wait_win.hpp"
#include "core/support/worker_loop.hpp"
#include "watcher/poll_cycle.hpp"
#include "watcher/watcher_constants.hpp"

namespace qw {
namespace {

bool ipv6_check_on() { return setting_enabled("ipv6_check"); }

PollSeams real_seams(HWND window, WatcherShared& shared, Ipv6Feed& feed) {
  return PollSeams{
      [](bool fresh) { return lookup_exit_ip(fresh ? 0 : CACHE_MAX_AGE_SECS); },
      [] { return proxy_marked_off(); },
      [] { return tunnel_process_running(); },
      [] { return setting_enabled("banner"); },
      // A lost post is made good by the next cycle.
      [window](BannerState state) {
        ::PostMessageW(window, WM_APP_STATE, static_cast<WPARAM>(state), 0);
      },
      [&feed](bool fresh) {
        if (ipv6_check_on()) feed.kick(fresh ? 0 : CACHE_MAX_AGE_SECS);
      },
      [&shared]() -> std::optional<Ipv6Reading> {
        if (!ipv6_check_on()) return std::nullopt;
        return ipv6_reading_of(shared);
      },
  };
}

// The IPv6 feed's cycle: a reading that differs from the last one is
// stored and wakes the poll loop, which judges its last IPv4 answer again.
void ipv6_cycle(WatcherShared& shared, HANDLE read_event, std::uint64_t max_age) {
  const std::optional<ExitIpLookup> lookup = lookup_exit_ipv6(max_age);
  if (!lookup) return;
  const std::optional<Ipv6Reading> before = ipv6_reading_of(shared);
  if (before && before->ip == lookup->ip) return;
  set_ipv6_reading(shared, Ipv6Reading{lookup->ip});
  ::SetEvent(read_event);
}

// The state folder watched for the tray's tunnel-change mark, made at the
// first pause and kept for the loop's life; invalid when the folder cannot
// be watched, and then the mark is read at every slice instead.
ScopedChangeNotification& state_folder_watch() {
  static ScopedChangeNotification watch(::FindFirstChangeNotificationW(
      state_dir().c_str(), FALSE, FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_FILE_NAME));
  return watch;
}

// Until the next poll is due, a running tunnel process ends or the tray
// marks a tunnel change, whichever comes first: a tunnel's death is
// reported within moments, not at the next turn of the 15 s rhythm. A new
// IPv6 reading meanwhile has the last answer judged again. True when the
// next cycle must not trust the cache (a tunnel ended, or changed since
// mark was read before the cycle).
bool wait_for_tunnel_or_poll(std::uint64_t mark, HANDLE ipv6_read,
                             const std::function<void()>& rejudge) {
  // Two slots stay for the folder and the IPv6 reading; tunnels past them
  // are not waited on.
  const ProcessWaits waits =
      open_process_waits(find_pids_by_image(TUNNEL_IMAGE), MAXIMUM_WAIT_OBJECTS - 2);
  const bool unwaitable = !waits.unwaitable.empty();
  ScopedChangeNotification& watch = state_folder_watch();
  const ULONGLONG deadline = ::GetTickCount64() + POLL_INTERVAL_MS;
  for (ULONGLONG now = ::GetTickCount64(); now < deadline; now = ::GetTickCount64()) {
    HANDLE others[2];
    std::size_t count = 0;
    if (watch) others[count++] = watch.get();
    if (ipv6_read != nullptr) others[count++] = ipv6_read;
    const DWORD slice = pause_slice_ms(static_cast<std::uint32_t>(deadline - now), unwaitable,
                                       static_cast<bool>(watch));
    const WaitResult woke = wait_for_any_exit(waits, std::span(others, count), slice);
    if (woke.end == WaitEnd::ProcessEnded) return true;
    const HANDLE signalled = woke.end == WaitEnd::ObjectSignalled ? others[woke.index] : nullptr;
    if (watch && signalled == watch.get()) {
      // Something in the folder changed (our own cache writes too): only a
      // new mark counts. A watch that cannot be re-armed is read instead.
      if (!::FindNextChangeNotification(watch.get())) watch.reset();
    } else if (ipv6_read != nullptr && signalled == ipv6_read) {
      run_worker_cycle(rejudge, [](const char* what) {
        write_stderr(std::string("quillon-watch: PANIC: IPv6 judgement: ") + what + "\n");
      });
    } else if (woke.end == WaitEnd::Failed) {
      ::Sleep(slice);
    }
    if (read_tunnel_change_mark() != mark) return true;
    if (unwaitable && listed_tunnel_gone(waits.unwaitable, find_pids_by_image(TUNNEL_IMAGE))) {
      return true;
    }
  }
  return false;
}

// The pause after every cycle; a wait that fails (out of memory) is the
// plain interval.
bool wait_for_next_poll(std::uint64_t mark, HANDLE ipv6_read,
                        const std::function<void()>& rejudge) noexcept {
  try {
    return wait_for_tunnel_or_poll(mark, ipv6_read, rejudge);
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
    // Both live as long as the process, as the feed's thread does.
    Ipv6Feed& feed = *new Ipv6Feed;
    const HANDLE ipv6_read = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (ipv6_read != nullptr) {
      feed.start([shared, ipv6_read](std::uint64_t age) { ipv6_cycle(*shared, ipv6_read, age); },
                 report_panic);
    }
    PollLoopState loop = start_poll_loop(*shared);
    const PollSeams seams = real_seams(window, *shared, feed);
    const std::function<void()> rejudge = [&] { rejudge_poll_cycle(loop, *shared, seams); };
    bool tunnel_ended = false;
    std::uint64_t mark = 0;  // the tray's change mark as the cycle began
    run_worker_loop(
        "poll cycle",
        [&] {
          mark = read_tunnel_change_mark();
          run_poll_cycle(loop, *shared, seams, tunnel_ended);
        },
        [&](bool) { tunnel_ended = wait_for_next_poll(mark, ipv6_read, rejudge); }, report_panic);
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
