/*
 * Scales sizes in integer arithmetic after holding the DPI to its bounds.
 */
#include "core/support/dpi.hpp"

#include <cstdint>

namespace qw {

unsigned usable_dpi(unsigned dpi) {
  if (dpi == 0) return BASE_DPI;
  if (dpi < MIN_DPI) return MIN_DPI;
  return dpi > MAX_DPI ? MAX_DPI : dpi;
}

int scale_to_dpi(int figure, unsigned dpi) {
  const std::int64_t product = static_cast<std::int64_t>(figure) * usable_dpi(dpi);
  // 19 at 144 DPI: (2736 + 48) / 96 = 29, where plain division gives 28.
  const std::int64_t half = BASE_DPI / 2;
  return static_cast<int>(product >= 0 ? (product + half) / BASE_DPI
                                       : (product - half) / BASE_DPI);
}

}  // namespace qw
