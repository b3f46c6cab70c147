// What the tray believes about the tunnel, and what it saw of sing-box.exe.
#pragma once

#include <cstdint>

namespace qw {

enum class DisplayState : std::uint8_t {
  Unverified = 0,  // nothing verified yet, or no connectivity while sing-box runs
  On = 1,          // exit IP equals the pinned one and sing-box runs
  Off = 2,         // exit IP differs, or sing-box does not run
};

// Whether any sing-box.exe process exists, as the sing-box watcher last saw.
enum class SingBoxState : std::uint8_t {
  NotRunning = 0,
  Running = 1,
  NotObserved = 2,  // before the watcher's first look
};

}  // namespace qw
