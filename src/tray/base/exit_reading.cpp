#include "tray/base/exit_reading.hpp"

namespace qw {

ReadingKind reading_kind(std::string_view pinned, const std::optional<std::string>& ip) {
  if (!ip) return ReadingKind::NoConnectivity;
  return !pinned.empty() && *ip == pinned ? ReadingKind::Pinned : ReadingKind::Other;
}

bool ReadingRecord::offer(std::uint64_t epoch_at_start, std::optional<std::string> ip) {
  std::lock_guard<Mutex> hold(lock_);
  if (taken_ && epoch_at_start < last_.epoch) return false;
  taken_ = true;
  last_ = {epoch_at_start, std::move(ip)};
  return epoch_at_start == epoch_.load();
}

ReadingKind ReadingRecord::fresh_kind(std::string_view pinned) const {
  std::lock_guard<Mutex> hold(lock_);
  if (!taken_ || last_.epoch != epoch_.load()) return ReadingKind::None;
  return reading_kind(pinned, last_.ip);
}

}  // namespace qw
