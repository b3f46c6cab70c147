#include "tray/base/exit_reading.hpp"

namespace qw {

ReadingKind reading_kind(std::string_view pinned, const std::optional<std::string>& ip) {
  if (!ip) return ReadingKind::NoConnectivity;
  return !pinned.empty() && *ip == pinned ? ReadingKind::Pinned : ReadingKind::Other;
}

namespace {

// The epoch first: a change is always marked before a later probe begins.
bool begun_before(const ProbeStart& a, const ProbeStart& b) {
  if (a.epoch != b.epoch) return a.epoch < b.epoch;
  if (a.at_ms != b.at_ms) return a.at_ms < b.at_ms;
  return a.order < b.order;
}

}  // namespace

ProbeStart cached_probe_start(ProbeStart looked_up, std::int64_t probed_unix,
                              std::int64_t now_unix) {
  // Both seconds are whole: the probe began up to a second more before now
  // than they differ by. An entry from the future (which the cache never
  // trusts) counts as one of this second.
  const std::int64_t whole = now_unix > probed_unix ? now_unix - probed_unix : 0;
  const std::uint64_t before_ms = (static_cast<std::uint64_t>(whole) + 1) * 1000;
  looked_up.at_ms = looked_up.at_ms > before_ms ? looked_up.at_ms - before_ms : 0;
  return looked_up;
}

bool ReadingRecord::offer(ProbeStart start, std::optional<std::string> ip) {
  std::lock_guard<Mutex> hold(lock_);
  if (taken_ && begun_before(start, last_.start)) return false;
  taken_ = true;
  last_ = {start, std::move(ip)};
  return start.epoch == epoch_.load();
}

std::optional<ExitReading> ReadingRecord::fresh_reading() const {
  std::lock_guard<Mutex> hold(lock_);
  if (!taken_ || last_.start.epoch != epoch_.load()) return std::nullopt;
  return last_;
}

ReadingKind ReadingRecord::fresh_kind(std::string_view pinned) const {
  std::lock_guard<Mutex> hold(lock_);
  if (!taken_ || last_.start.epoch != epoch_.load()) return ReadingKind::None;
  return reading_kind(pinned, last_.ip);
}

}  // namespace qw
