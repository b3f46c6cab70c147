// What the guard did, collected for a notification from the tray icon:
// events of a burst collapse into one notification, at most one shows every
// few seconds, and none follows the user's own OFF.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/support/mutex.hpp"

namespace qw {

enum class NoticeKind : std::uint8_t {
  ClosedWhileOff,     // apps closed, the proxy off
  ClosedUnverified,   // apps closed, the exit IP not verified
  Frozen,             // apps frozen, the exit IP not verified
  Thawed,             // frozen apps let go, the exit IP verified
  TunnelDropped,      // sing-box ended while the proxy is on
};
inline constexpr std::size_t NOTICE_KINDS = 5;

// A burst: what comes within this long of its first event shows as one.
inline constexpr std::uint64_t NOTICE_BURST_MS = 1500;
// The least time between two notifications.
inline constexpr std::uint64_t NOTICE_SPACING_MS = 5000;
// After the user's OFF, its closes are the user's own.
inline constexpr std::uint64_t NOTICE_QUIET_AFTER_OFF_MS = 10000;

inline constexpr const char* NOTICE_TITLE = "quillon-watch";

// The counts of one burst, per kind.
struct NoticeCounts {
  unsigned counts[NOTICE_KINDS] = {};
  bool empty() const;
};

// "2 apps frozen — the exit IP is not verified"; the kinds of one burst
// joined by "; ", in the order of NoticeKind.
std::string notice_text(const NoticeCounts& counts);

// The pending burst, shared by the guard and the sing-box watcher (which
// note events) and the window thread (which looks once a second and shows
// them), under its own lock. A burst is timed from the first look that
// finds it; times are a monotonic clock's milliseconds.
class NoticeBox {
 public:
  void note(NoticeKind kind, unsigned count);
  // The user switched the proxy OFF: the closes noted until a while after
  // now, and the freezes noted from now on for that while, are the user's
  // own (a freeze noted before stays news).
  void user_off(std::uint64_t now_ms);
  // The burst to show now, or none (nothing pending, the burst still
  // gathering, or the last notification too recent).
  std::optional<NoticeCounts> take_due(std::uint64_t now_ms);

 private:
  Mutex lock_;
  NoticeCounts pending_;
  bool seen_ = false;  // the pending burst was found by a look at first_ms_
  std::uint64_t first_ms_ = 0;
  std::uint64_t shown_ms_ = 0;
  bool shown_ = false;
  std::uint64_t quiet_until_ms_ = 0;
  // Set by user_off, cleared by the first take_due past quiet_until_ms_.
  bool quiet_ = false;
};

}  // namespace qw
