// The banner's colour state, one byte shared by the poll loop and the window.
#pragma once

#include <cstdint>

namespace qw {

enum class BannerState : std::uint8_t {
  Hidden = 0,
  Leak = 1,         // red
  Warning = 2,      // amber
  ConfigError = 3,  // grey; set only at start-up
};

}  // namespace qw
