// The sing-box.exe processes of the guard's latest process list. While the
// tunnel process is absent the sing-box watcher polls for it; it takes the
// guard's lists instead of reading lists of its own, so one list a tick
// serves both threads.
//
// A data loop that no include shows: the apps' tracker (tray/apps, a floor
// above health) writes here and the sing-box watcher (tray/health) reads, so
// the list lives in the ground and neither folder imports the other
// (docs/architecture.md, "Data loops").
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/support/handles_win.hpp"
#include "core/support/mutex.hpp"

namespace qw {

class TunnelFeed {
 public:
  TunnelFeed();
  TunnelFeed(const TunnelFeed&) = delete;
  TunnelFeed& operator=(const TunnelFeed&) = delete;

  // Guard thread, after every list it read.
  void publish(std::vector<std::uint32_t> pids);
  // Sing-box watcher: the ids of a list newer than the last one it took,
  // waiting up to wait_ms for one; none when none came (while the proxy is
  // verified on the guard reads a list only once per 50 passes, for the
  // apps' trees).
  std::optional<std::vector<std::uint32_t>> next(unsigned wait_ms);

 private:
  Mutex lock_;  // guards the three fields below
  std::uint64_t published_ = 0;
  std::uint64_t taken_ = 0;
  std::vector<std::uint32_t> pids_;
  ScopedHandle ready_;  // auto-reset: set by every publish
};

}  // namespace qw
