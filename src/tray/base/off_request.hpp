// Keeps the exit-IP checker from writing "on" back over the user's OFF.
//
// An OFF request writes "off" first and then stops the tunnel, which takes
// seconds and may fail (a declined or late consent prompt leaves the tunnel
// up and verified). A checker cycle that verified the tunnel must not undo
// the OFF, neither while the stop runs nor after it failed: the gate closes
// with the OFF request and opens again only with the next ON request (the
// toggle's ON or an auto-enable). The checker takes a snapshot before its
// cache read or probe and writes "on" only when the gate was open at the
// snapshot and is open now, and no request came in between.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "core/support/mutex.hpp"

namespace qw {

struct OffRequestGate {
  // Bumped by every OFF and ON request; read by the checker.
  std::atomic<std::uint64_t> epoch{0};
  // Set by an OFF request, cleared by the next ON request; also set at
  // start-up when the intent file already says "off". Read by the checker.
  std::atomic<bool> off_in_force{false};
  // Held across the checker's decide-and-write and across both requests,
  // so a permitted "on" either lands before the "off" or not at all.
  Mutex write_lock;
};

// Call before "off" is written (the toggle's OFF, on the window thread).
void begin_off_request(OffRequestGate& gate);
// Call when the proxy is to be on again, before "on" is written (the
// toggle's ON worker, an auto-enable).
void begin_on_request(OffRequestGate& gate);

struct OffSnapshot {
  std::uint64_t epoch;
  bool off_in_force;
};
OffSnapshot off_snapshot(const OffRequestGate& gate);

// The decision on its own.
bool on_write_permitted(const OffSnapshot& at_start, const OffSnapshot& now);

// Runs write_on when permitted, atomically with respect to both requests.
// True when it ran.
bool write_on_unless_off_requested(OffRequestGate& gate, const OffSnapshot& at_start,
                                   const std::function<void()>& write_on);

}  // namespace qw
