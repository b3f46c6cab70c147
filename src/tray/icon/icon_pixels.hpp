// The three state icons as pixels: background colours and the white figures.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace qw {

enum class IconKind : std::uint8_t {
  Off = 0,        // red, diagonal cross with an empty centre
  On = 1,         // green, power symbol
  TurningOn = 2,  // amber, three dots
};

inline constexpr int ICON_SIZE = 32;

struct Rgb {
  std::uint8_t r, g, b;
};

Rgb icon_background(IconKind kind);
// x the column, y the row from the top, both 0..31.
bool icon_pixel_is_white(IconKind kind, int x, int y);

// The 32-bit colour section as stored: blue, green, red, alpha 255 per
// pixel, bottom-up (picture row y in memory row 31 - y).
using IconDibBytes = std::array<std::uint8_t, ICON_SIZE * ICON_SIZE * 4>;
IconDibBytes icon_dib_bytes(IconKind kind);

// The same picture as an .ico file (one 32 x 32, 32-bit image with an
// all-zero mask), for the programs' own icon resource.
std::vector<std::uint8_t> ico_file_bytes(IconKind kind);

}  // namespace qw
