#include "tray/base/notices.hpp"

#include <mutex>

namespace qw {
namespace {

const char* kind_text(NoticeKind kind) {
  switch (kind) {
    case NoticeKind::ClosedWhileOff: return "closed \u2014 the proxy is off";
    case NoticeKind::ClosedUnverified: return "closed \u2014 the exit IP is not verified";
    case NoticeKind::Frozen: return "frozen \u2014 the exit IP is not verified";
    case NoticeKind::Thawed: return "thawed \u2014 the exit IP is verified";
    case NoticeKind::TunnelDropped: break;
  }
  return "The tunnel dropped \u2014 sing-box is not running";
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
    const auto kind = static_cast<NoticeKind>(i);
    const unsigned n = counts.counts[i];
    // "2 apps frozen — …"; a drop is one event and has no count.
    if (kind != NoticeKind::TunnelDropped) {
      text.append(std::to_string(n)).append(n == 1 ? " app " : " apps ");
    }
    text += kind_text(kind);
  }
  return text;
}

void NoticeBox::note(NoticeKind kind, unsigned count) {
  std::lock_guard<Mutex> hold(lock_);
  // The guard may freeze an app between the OFF's "off" and its closing:
  // a freeze noted in the quiet after the user's OFF is the OFF's own.
  if (kind == NoticeKind::Frozen && quiet_) return;
  // A drop's text has no count: one or several read the same.
  pending_.counts[static_cast<std::size_t>(kind)] += count;
}

void NoticeBox::user_off(std::uint64_t now_ms) {
  std::lock_guard<Mutex> hold(lock_);
  quiet_until_ms_ = now_ms + NOTICE_QUIET_AFTER_OFF_MS;
  quiet_ = true;
}

std::optional<NoticeCounts> NoticeBox::take_due(std::uint64_t now_ms) {
  std::lock_guard<Mutex> hold(lock_);
  if (now_ms >= quiet_until_ms_) quiet_ = false;
  if (now_ms < quiet_until_ms_) {
    pending_.counts[static_cast<std::size_t>(NoticeKind::ClosedWhileOff)] = 0;
    pending_.counts[static_cast<std::size_t>(NoticeKind::ClosedUnverified)] = 0;
  }
  if (pending_.empty()) {
    seen_ = false;
    return std::nullopt;
  }
  if (!seen_) {
    seen_ = true;
    first_ms_ = now_ms;
  }
  if (now_ms - first_ms_ < NOTICE_BURST_MS) return std::nullopt;
  if (shown_ && now_ms - shown_ms_ < NOTICE_SPACING_MS) return std::nullopt;
  const NoticeCounts due = pending_;
  pending_ = {};
  seen_ = false;
  shown_ = true;
  shown_ms_ = now_ms;
  return due;
}

}  // namespace qw
