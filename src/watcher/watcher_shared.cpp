/*
 * Guards the record that the watcher's threads share. Text and readings are moved in and copied
 * out under a mutex, so a caller keeps its own copy and holds no lock while using it. The banner
 * state is a lone atomic and takes no lock.
 */
#include "watcher/watcher_shared.hpp"

#include "core/support/mutex.hpp"

#include <utility>

namespace qw {

void set_pinned_ip(WatcherShared& shared, std::string ip) {
  std::lock_guard<Mutex> guard(shared.pinned_ip_lock);
  shared.pinned_ip = std::move(ip);
}

std::string pinned_ip_of(WatcherShared& shared) {
  std::lock_guard<Mutex> guard(shared.pinned_ip_lock);
  return shared.pinned_ip;
}

void set_pinned_ipv6(WatcherShared& shared, std::string ip) {
  std::lock_guard<Mutex> guard(shared.pinned_ip_lock);
  shared.pinned_ipv6 = std::move(ip);
}

std::string pinned_ipv6_of(WatcherShared& shared) {
  std::lock_guard<Mutex> guard(shared.pinned_ip_lock);
  return shared.pinned_ipv6;
}

void set_ipv6_reading(WatcherShared& shared, Ipv6Reading reading) {
  std::lock_guard<Mutex> guard(shared.ipv6_lock);
  shared.ipv6 = std::move(reading);
}

std::optional<Ipv6Reading> ipv6_reading_of(WatcherShared& shared) {
  // Empty until the first set_ipv6_reading; a stored reading without an address still comes back
  // as a value.
  std::lock_guard<Mutex> guard(shared.ipv6_lock);
  return shared.ipv6;
}

void set_banner_text(WatcherShared& shared, BannerText text) {
  std::lock_guard<Mutex> guard(shared.banner_text_lock);
  shared.banner_text = std::move(text);
}

BannerText banner_text_of(WatcherShared& shared) {
  std::lock_guard<Mutex> guard(shared.banner_text_lock);
  return shared.banner_text;
}

void set_banner_state(WatcherShared& shared, BannerState state) {
  // Pairs with the acquire load below: a thread that sees this state also sees a banner text set
  // before it, or a newer one.
  shared.banner_state.store(state, std::memory_order_release);
}

BannerState banner_state_of(const WatcherShared& shared) {
  return shared.banner_state.load(std::memory_order_acquire);
}

}  // namespace qw
