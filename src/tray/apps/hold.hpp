// Why a frozen app is held: what the frozen registry keeps of each process
// and what the guard's decision reads back.
#pragma once

#include <cstdint>

namespace qw {

// Why a frozen app is held.
enum class Hold : std::uint8_t {
  None,           // not frozen
  Reversible,     // frozen while nothing is verified; the next reading decides
  UntilVerified,  // an auto-enable, an ON or a tuning run holds it: it thaws
                  // only at the next verified-on and is never closed
};

}  // namespace qw
