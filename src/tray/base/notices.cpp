#include "tray/base/notices.hpp"

#include <mutex>

namespace qw {
namespace {

std::string apps(unsigned n) { return std::to_string(n) + (n == 1 ? " app " : " apps "); }

std::string kind_text(NoticeKind kind, unsigned n) {
  switch (kind) {
    case NoticeKind::ClosedWhileOff: return apps(n) + "closed \u2014 the proxy is off";
    case NoticeKind::ClosedUnverified: return apps(n) + "closed \u2014 the exit IP is not verified";
    case NoticeKind::Frozen: return apps(n) + "frozen \u2014 the exit IP is not verified";
    case NoticeKind::Thawed: return apps(n) + "thawed \u2014 the exit IP is verified";
    case NoticeKind::TunnelDropped: return "The tunnel dropped \u2014 sing-box is not running";
  }
  return {};
}

}  // namespace

bool NoticeCounts::empty() const {
  for (const unsigned count : counts) {
    if (count != 0) return false;
  }
  return true;
}

std::string notice_text(const NoticeCounts& counts) {
  std::string text;
  for (std::size_t i = 0; i < NOTICE_KINDS; ++i) {
    if (counts.counts[i] == 0) continue;
    if (!text.empty()) text += "; ";
    text += kind_text(static_cast<NoticeKind>(i), counts.counts[i]);
  }
  return text;
}

void NoticeBox::note(NoticeKind kind, unsigned count, std::uint64_t now_ms) {
  if (count == 0) return;
  std::lock_guard<Mutex> hold(lock_);
  const bool closing = kind == NoticeKind::ClosedWhileOff || kind == NoticeKind::ClosedUnverified;
  if (closing && now_ms < quiet_until_ms_) return;
  if (pending_.empty()) first_ms_ = now_ms;
  unsigned& slot = pending_.counts[static_cast<std::size_t>(kind)];
  // A drop is one event however often it is seen.
  slot = kind == NoticeKind::TunnelDropped ? 1 : slot + count;
}

void NoticeBox::user_off(std::uint64_t now_ms) {
  std::lock_guard<Mutex> hold(lock_);
  quiet_until_ms_ = now_ms + NOTICE_QUIET_AFTER_OFF_MS;
  pending_.counts[static_cast<std::size_t>(NoticeKind::ClosedWhileOff)] = 0;
  pending_.counts[static_cast<std::size_t>(NoticeKind::ClosedUnverified)] = 0;
}

std::optional<NoticeCounts> NoticeBox::take_due(std::uint64_t now_ms) {
  std::lock_guard<Mutex> hold(lock_);
  if (pending_.empty() || now_ms - first_ms_ < NOTICE_BURST_MS) return std::nullopt;
  if (shown_ && now_ms - shown_ms_ < NOTICE_SPACING_MS) return std::nullopt;
  const NoticeCounts due = pending_;
  pending_ = {};
  shown_ = true;
  shown_ms_ = now_ms;
  return due;
}

}  // namespace qw
