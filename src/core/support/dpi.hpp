// Sizes on screens of any pixel density: every figure is given for 96 DPI
// (100 % scaling) and scaled the way Windows scales its own.
#pragma once

namespace qw {

inline constexpr unsigned BASE_DPI = 96;
// Windows offers 100 % to 500 % (480 DPI). A value far outside that is a
// broken setting, not a screen, and is held to these bounds.
inline constexpr unsigned MIN_DPI = 48;
inline constexpr unsigned MAX_DPI = 960;

// A failed DPI query (0) counts as 96; others are held to the bounds above.
unsigned usable_dpi(unsigned dpi);

// figure x dpi / 96 for a usable dpi, rounded half away from zero as MulDiv
// rounds, so that a 96-DPI figure keeps its value: 84 -> 126 at 144 DPI,
// 19 -> 29.
int scale_to_dpi(int figure, unsigned dpi);

}  // namespace qw
