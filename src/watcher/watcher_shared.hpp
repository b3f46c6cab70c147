// The watcher's process record, shared by the entry, the poll loop and the
// window procedure.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "core/support/mutex.hpp"
#include "watcher/banner_state.hpp"
#include "watcher/banner_texts.hpp"

namespace qw {

// One IPv6 lookup that counted.
struct Ipv6Reading {
  std::optional<std::string> ip;  // none: no IPv6 path out
};

struct WatcherShared {
  // Written by the entry once, before the window and the poll thread exist.
  // Read by check_once and by the poll loop once at its start. Empty: none.
  Mutex pinned_ip_lock;
  std::string pinned_ip;
  // The same for the optional IPv6 pin (expected-exit-ipv6.txt), under the
  // same lock. Empty: nothing pinned for IPv6.
  std::string pinned_ipv6;

  // The last IPv6 reading. Written by: the IPv6 feed's thread after each
  // lookup that counted. Read by: the poll loop.
  Mutex ipv6_lock;
  std::optional<Ipv6Reading> ipv6;  // none: nothing read yet

  // Written by the entry (configuration error, test banner) and the poll
  // loop; read by the painter. Title and detail change together.
  Mutex banner_text_lock;
  BannerText banner_text;

  // Written by the entry and the poll loop (before each WM_APP_STATE post);
  // read by the painter and the window procedure.
  std::atomic<BannerState> banner_state{BannerState::Hidden};

  // Window thread only: written and read by the window procedure.
  std::int64_t snooze_until = 0;

  // Written by the entry before the window exists; read by the window
  // procedure.
  std::int64_t start_quiet_until = 0;
};

void set_pinned_ip(WatcherShared& shared, std::string ip);
std::string pinned_ip_of(WatcherShared& shared);
void set_pinned_ipv6(WatcherShared& shared, std::string ip);
std::string pinned_ipv6_of(WatcherShared& shared);

void set_ipv6_reading(WatcherShared& shared, Ipv6Reading reading);
std::optional<Ipv6Reading> ipv6_reading_of(WatcherShared& shared);

void set_banner_text(WatcherShared& shared, BannerText text);
BannerText banner_text_of(WatcherShared& shared);

void set_banner_state(WatcherShared& shared, BannerState state);
BannerState banner_state_of(const WatcherShared& shared);

}  // namespace qw
