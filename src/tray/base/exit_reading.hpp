// The last exit-IP reading, and the tunnel changes it is measured against.
//
// A reading tells the truth about the tunnel only when its probe began after
// the last tunnel change (the tunnel process starting or ending, an ON or an
// OFF, the route out changing, a sleep or a wake): every change bumps the
// epoch, every reading carries the epoch at the start of its probe, and one
// whose epoch is not the current one counts as no reading at all.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/support/mutex.hpp"

namespace qw {

enum class ReadingKind : std::uint8_t {
  None,            // nothing read since the last tunnel change
  Pinned,          // the pinned exit IP
  Other,           // another address: traffic leaves past the tunnel
  NoConnectivity,  // no endpoint answered
};

// An empty pin never makes a reading Pinned.
ReadingKind reading_kind(std::string_view pinned, const std::optional<std::string>& ip);

// When a probe began: the tunnel epoch then, the moment (a monotonic
// millisecond) and its place among all the probes begun here. The later
// one tells more, whichever ends first.
struct ProbeStart {
  std::uint64_t epoch = 0;
  std::uint64_t at_ms = 0;
  std::uint64_t order = 0;
};

// The start of an answer taken from the shared cache, from the start taken
// as it was looked up (at now_unix) and the Unix second its probe began:
// the earliest moment that probe can have begun, so a cached answer never
// outranks a probe begun after it.
ProbeStart cached_probe_start(ProbeStart looked_up, std::int64_t probed_unix,
                              std::int64_t now_unix);

struct ExitReading {
  ProbeStart start;
  std::optional<std::string> ip;  // none: no endpoint answered
};

// The epoch and the last reading, shared by every thread that probes (the
// exit-IP checker, the guard's re-check, the auto-enable, the tuning run)
// and the guard, which decides by them.
class ReadingRecord {
 public:
  // A tunnel change: every reading taken so far stops counting.
  void mark_tunnel_change() { epoch_.fetch_add(1); }
  std::uint64_t epoch() const { return epoch_.load(); }
  // Taken as a probe begins (now_ms: a monotonic clock, the same for every
  // caller); hand it to offer with the probe's answer.
  ProbeStart begin_probe(std::uint64_t now_ms) {
    return {epoch_.load(), now_ms, order_.fetch_add(1) + 1};
  }
  // Keeps the reading unless one of a probe begun later is kept already (a
  // long probe that began before a short one must not overwrite its
  // answer, nor an old cached answer a newer probe's). True when it counts
  // now: kept, and no change came since its probe began.
  bool offer(ProbeStart start, std::optional<std::string> ip);
  // What the last reading says, or None when a change came since.
  ReadingKind fresh_kind(std::string_view pinned) const;
  // The last reading itself; none when a change came since.
  std::optional<ExitReading> fresh_reading() const;

 private:
  std::atomic<std::uint64_t> epoch_{0};
  std::atomic<std::uint64_t> order_{0};
  mutable Mutex lock_;
  bool taken_ = false;  // under lock_, as last_
  ExitReading last_;
};

}  // namespace qw
