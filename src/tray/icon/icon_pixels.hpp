// The three state icons as pixels: background colours and the white figures,
// drawn on a 32 x 32 grid and built from that picture at the size the
// notification area shows.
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

// Sizes the picture is built at. The notification area's icons span 16
// (100 %) to 80 (500 %); 256, the largest icon Windows knows, bounds what a
// broken DPI setting could ask for.
inline constexpr int MIN_ICON_SIZE = 16;
inline constexpr int MAX_ICON_SIZE = 256;

// The size to build the notification icon at: the 32 x 32 picture at 96 DPI
// and below, as ever (the shell shrinks it to its 16 pixels); above 96 DPI
// the small-icon size the shell shows, small_icon_metric (SM_CXSMICON for
// that DPI; 0 or less when unknown: 16 scaled to the DPI), within the sizes
// above.
int tray_icon_size(unsigned dpi, int small_icon_metric);

// The figure and background colours an icon is drawn in: the kind's own,
// or in high-contrast mode the system's window colours (the three kinds are
// then told apart by their figures alone, as they always can be).
struct IconPalette {
  Rgb background;
  Rgb figure;
};
IconPalette state_palette(IconKind kind);
IconPalette high_contrast_palette(Rgb window, Rgb window_text);

struct IconPicture {
  int size;                         // pixels per side
  std::vector<std::uint8_t> bytes;  // laid out as IconDibBytes
};

// The 32 x 32 picture built at size x size pixels (held to the sizes above):
// each pixel takes the share of white that the 32 x 32 picture has under
// it, so 32 gives that picture exactly.
IconPicture icon_picture(IconKind kind, int size);
IconPicture icon_picture(IconKind kind, int size, const IconPalette& palette);

// The same picture as an .ico file (one 32 x 32, 32-bit image with an
// all-zero mask), for the programs' own icon resource.
std::vector<std::uint8_t> ico_file_bytes(IconKind kind);

}  // namespace qw
