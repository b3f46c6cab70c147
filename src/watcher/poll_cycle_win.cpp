#include "watcher/poll_cycle_win.hpp"

#include <new>
#include <vector>

#include "core/console.hpp"
#include "core/detached_thread_win.hpp"
#include "core/exit_ip_cache.hpp"
#include "core/handles_win.hpp"
#include "core/ipv6_feed_win.hpp"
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

enum class Woken { Interval, TunnelEnded, Ipv6Read };

// For ms, or until a running tunnel process ends or a new IPv6 reading
// comes, whichever is first: a tunnel's death is reported within moments,
// not at the next turn of the 15 s rhythm.
Woken wait_for_tunnel_or_poll(HANDLE ipv6_read, DWORD ms) {
  std::vector<ScopedHandle> owned;
  std::vector<HANDLE> handles;
  if (ipv6_read != nullptr) handles.push_back(ipv6_read);
  const DWORD first_tunnel = static_cast<DWORD>(handles.size());
  for (const std::uint32_t pid : find_pids_by_image(TUNNEL_IMAGE)) {
    // Waiting needs nothing more than SYNCHRONIZE.
    ScopedHandle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
    if (!process || handles.size() == MAXIMUM_WAIT_OBJECTS) continue;
    handles.push_back(process.get());
    owned.push_back(std::move(process));
  }
  DWORD count = static_cast<DWORD>(handles.size());
  // One that ended but is still listed would end the wait at once, every
  // time: then only the IPv6 reading ends it early.
  if (count > first_tunnel &&
      ::WaitForMultipleObjects(count - first_tunnel, handles.data() + first_tunnel, FALSE, 0) !=
          WAIT_TIMEOUT) {
    count = first_tunnel;
  }
  if (count == 0) {
    ::Sleep(ms);
    return Woken::Interval;
  }
  const DWORD woke = ::WaitForMultipleObjects(count, handles.data(), FALSE, ms);
  if (woke == WAIT_FAILED) {
    ::Sleep(ms);
    return Woken::Interval;
  }
  if (woke >= WAIT_OBJECT_0 + first_tunnel && woke < WAIT_OBJECT_0 + count) return Woken::TunnelEnded;
  if (woke < WAIT_OBJECT_0 + first_tunnel) return Woken::Ipv6Read;
  return Woken::Interval;
}

// The pause after every cycle: the rest of the interval, judging again at
// each new IPv6 reading. True when a tunnel process ended. A wait that
// fails (out of memory) is the plain interval.
bool wait_for_next_poll(HANDLE ipv6_read, const std::function<void()>& rejudge) noexcept {
  const ULONGLONG deadline = ::GetTickCount64() + POLL_INTERVAL_MS;
  for (;;) {
    const ULONGLONG now = ::GetTickCount64();
    if (now >= deadline) return false;
    Woken woken = Woken::Interval;
    try {
      woken = wait_for_tunnel_or_poll(ipv6_read, static_cast<DWORD>(deadline - now));
    } catch (...) {
      ::Sleep(static_cast<DWORD>(deadline - now));
      return false;
    }
    if (woken == Woken::TunnelEnded) return true;
    if (woken == Woken::Ipv6Read) run_worker_cycle(rejudge, [](const char* what) {
      write_stderr(std::string("quillon-watch: PANIC: IPv6 judgement: ") + what + "\n");
    });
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
    run_worker_loop(
        "poll cycle", [&] { run_poll_cycle(loop, *shared, seams, tunnel_ended); },
        [&](bool) { tunnel_ended = wait_for_next_poll(ipv6_read, rejudge); }, report_panic);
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
