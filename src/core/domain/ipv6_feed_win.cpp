#include "core/domain/ipv6_feed_win.hpp"

#include <windows.h>

#include <string>

#include "core/support/detached_thread_win.hpp"
#include "core/support/worker_loop.hpp"

namespace qw {

bool Ipv6Feed::start(std::function<void(std::uint64_t)> cycle,
                     std::function<void(const std::string&)> panic) {
  // Auto-reset: one pending kick is remembered, more are merged.
  const HANDLE event = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (event == nullptr) return false;
  event_.store(event);
  return start_detached_thread([this, event, cycle = std::move(cycle), panic = std::move(panic)] {
    run_worker_loop(
        "IPv6 lookup",
        [&] {
          const std::uint64_t age = asked_age_.exchange(UINT64_MAX);
          if (age != UINT64_MAX) cycle(age);
        },
        [event](bool) { ::WaitForSingleObject(event, INFINITE); },
        panic);
  });
}

void Ipv6Feed::kick(std::uint64_t max_age_secs) {
  const HANDLE event = event_.load();
  if (event == nullptr) return;
  std::uint64_t asked = asked_age_.load();
  while (max_age_secs < asked && !asked_age_.compare_exchange_weak(asked, max_age_secs)) {
  }
  ::SetEvent(event);
}

}  // namespace qw
