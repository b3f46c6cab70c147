// Where the auto-enable's frozen apps stand, as the guard pass sees it.
#pragma once

#include <cstdint>

namespace qw {

enum class FreezePhase : std::uint8_t {
  None,       // no auto-enable holds anything
  Verifying,  // an auto-enable worker runs; what it holds thaws once verified
  Failed,     // it gave up; what it holds stays frozen until the next reset pass
  Verified,   // it verified the tunnel and thawed everything it held
};

}  // namespace qw
