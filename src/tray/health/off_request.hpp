// Keeps the exit-IP checker from writing "on" back over an OFF request.
//
// An OFF request writes "off" first and then stops the tunnel, which takes
// seconds; a checker cycle that verified the tunnel meanwhile (from a cached
// or fresh answer taken while the tunnel was still up) must not undo it. The
// checker takes a snapshot before its cache read or probe and writes "on"
// only when no OFF request was under way at the snapshot or is now, and
// none began in between.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace qw {

struct OffRequestGate {
  // Bumped by begin_off_request (window thread); read by the checker.
  std::atomic<std::uint64_t> epoch{0};
  // Set by begin_off_request, cleared by end_off_request (the OFF worker's
  // finish); read by the checker.
  std::atomic<bool> in_progress{false};
  // Held across the checker's decide-and-write and across begin_off_request,
  // so a permitted "on" either lands before the "off" or not at all.
  std::mutex write_lock;
};

// Call before "off" is written.
void begin_off_request(OffRequestGate& gate);
// Call when the OFF worker finishes, also when it fails.
void end_off_request(OffRequestGate& gate);
struct OffSnapshot {
  std::uint64_t epoch;
  bool in_progress;
};
OffSnapshot off_snapshot(const OffRequestGate& gate);

// The decision on its own.
bool on_write_permitted(const OffSnapshot& at_start, const OffSnapshot& now);

// Runs write_on when permitted, atomically with respect to begin_off_request.
// True when it ran.
bool write_on_unless_off_requested(OffRequestGate& gate, const OffSnapshot& at_start,
                                   const std::function<void()>& write_on);

}  // namespace qw
