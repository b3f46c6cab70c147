#include "tray/base/ipv6_reading.hpp"

#include <mutex>

#include "core/domain/ipv6_exit.hpp"

namespace qw {

bool ipv6_clean(Ipv6Kind kind) { return kind == Ipv6Kind::NoPath || kind == Ipv6Kind::Pinned; }

bool Ipv6ReadingRecord::offer(Ipv6ProbeStart start, std::optional<std::string> ip,
                              std::uint64_t epoch_now) {
  std::lock_guard<Mutex> hold(lock_);
  if (taken_ && (start.epoch < start_.epoch ||
                 (start.epoch == start_.epoch && start.order < start_.order))) {
    return false;
  }
  taken_ = true;
  start_ = start;
  ip_ = std::move(ip);
  return start.epoch == epoch_now;
}

Ipv6Kind Ipv6ReadingRecord::fresh_kind(std::uint64_t epoch_now, std::string_view pin) const {
  if (!checking()) return Ipv6Kind::NoPath;
  std::lock_guard<Mutex> hold(lock_);
  if (!taken_ || start_.epoch != epoch_now) return Ipv6Kind::None;
  switch (ipv6_verdict(pin, ip_)) {
    case Ipv6Verdict::NoPath:
      return Ipv6Kind::NoPath;
    case Ipv6Verdict::Pinned:
      return Ipv6Kind::Pinned;
    case Ipv6Verdict::Bypass:
      break;
  }
  return Ipv6Kind::Bypass;
}

std::string Ipv6ReadingRecord::fresh_bypass(std::uint64_t epoch_now, std::string_view pin) const {
  if (fresh_kind(epoch_now, pin) != Ipv6Kind::Bypass) return {};
  std::lock_guard<Mutex> hold(lock_);
  return ip_.value_or(std::string());
}

}  // namespace qw
