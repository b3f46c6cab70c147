// What the banner looks like: colours by state, fonts and text rectangles,
// all sizes for the DPI of the monitor the banner is on.
#pragma once

#include <cstdint>

#include "core/support/dpi.hpp"
#include "watcher/banner_state.hpp"

namespace qw {

// Colours as Windows COLORREF values (0x00BBGGRR).
struct BannerColours {
  std::uint32_t background;
  std::uint32_t text;
};

// Red for Leak, amber for Warning, grey for every other state.
BannerColours banner_colours(BannerState state);

struct BannerRect {
  int left;
  int top;
  int right;
  int bottom;
};

struct BannerLayout {
  BannerRect title;
  BannerRect detail;
};

// The strip's height in pixels: 84 at 96 DPI.
int banner_height(unsigned dpi);

// Title over detail within a client area of width x height; the margins are
// those of 96 DPI scaled to dpi.
BannerLayout banner_layout(int width, int height, unsigned dpi = BASE_DPI);

struct BannerFont {
  int height;
  int weight;
};

inline constexpr const wchar_t* BANNER_FONT_FACE = L"Segoe UI";
// Heights at 96 DPI.
inline constexpr BannerFont TITLE_FONT{30, 700};   // FW_BOLD
inline constexpr BannerFont DETAIL_FONT{19, 400};  // FW_NORMAL

// The font with its height scaled to dpi.
BannerFont banner_font(const BannerFont& at_96, unsigned dpi);

// DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS:
// one centred line, "&" printed as itself, an ellipsis when too long.
inline constexpr unsigned BANNER_TEXT_FLAGS = 0x8825;

}  // namespace qw
