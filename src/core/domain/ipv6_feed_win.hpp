// The IPv6 exit's own worker: each program's IPv4 loop asks it for a
// lookup beside its own, so the IPv4 verdict never waits on the IPv6 one,
// and at most one IPv6 lookup runs per program at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace qw {

class Ipv6Feed {
 public:
  // cycle: one lookup with the given maximum cache age, run on the feed's
  // own thread; a cycle that throws goes to panic. False when the thread or
  // its event cannot be made. The feed must live as long as the process.
  bool start(std::function<void(std::uint64_t max_age_secs)> cycle,
             std::function<void(const std::string&)> panic);
  // Asks for a lookup; asks that come while one runs make one more, with
  // the smallest age asked. Nothing before start.
  void kick(std::uint64_t max_age_secs);

 private:
  // Set once by start, before the thread exists; never closed, as kicks may
  // come from any thread at any time.
  std::atomic<void*> event_{nullptr};
  // The smallest age asked since the last cycle began. Written by: kick
  // (any thread, lowering it) and the feed's thread (taking it).
  std::atomic<std::uint64_t> asked_age_{UINT64_MAX};
};

}  // namespace qw
