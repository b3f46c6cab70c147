// What the tray believes about the tunnel, and what it saw of sing-box.exe.
#pragma once

#include <cstdint>

namespace qw {

enum class DisplayState : std::uint8_t {
  Unverified = 0,  // nothing verified yet, or no connectivity while sing-box runs
  On = 1,          // exit IP equals the pinned one and sing-box runs
  Off = 2,         // exit IP differs, or sing-box does not run
};

// Values of TrayState::sing_box_state.
inline constexpr std::uint8_t SING_BOX_NOT_RUNNING = 0;
inline constexpr std::uint8_t SING_BOX_RUNNING = 1;
inline constexpr std::uint8_t SING_BOX_NOT_OBSERVED = 2;

}  // namespace qw
