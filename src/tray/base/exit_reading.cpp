/*
 * Classifies exit-IP answers and keeps the one whose probe began last; the lock guards the kept
 * reading, while the epoch can move at any moment.
 */
#include "tray/base/exit_reading.hpp"

namespace qw {

ReadingKind reading_kind(std::string_view pinned, const std::optional<std::string>& ip) {
  if (!ip) return ReadingKind::NoConnectivity;
  return !pinned.empty() && *ip == pinned ? ReadingKind::Pinned : ReadingKind::Other;
}

bool ReadingRecord::offer(ProbeStart start, std::optional<std::string> ip) {
  std::lock_guard<Mutex> hold(lock_);
  // The epoch first: a change is always marked before a later probe begins.
  if (taken_ && (start.epoch < last_.start.epoch ||
                 (start.epoch == last_.start.epoch && start.order < last_.start.order))) {
    return false;
  }
  taken_ = true;
  last_ = {start, std::move(ip)};
  // A reading can be kept and still not count: begun at epoch 4 and offered at epoch 5, it is
  // stored but returns false.
  return start.epoch == epoch_.load();
}

ReadingKind ReadingRecord::fresh_kind(std::string_view pinned) const {
  std::lock_guard<Mutex> hold(lock_);
  if (!taken_ || last_.start.epoch != epoch_.load()) return ReadingKind::None;
  return reading_kind(pinned, last_.ip);
}

}  // namespace qw
