/*
 * Turns the banner's state and the monitor's DPI into colours, a strip height, text rectangles and
 * font sizes, all as plain numbers without a Windows call.
 */
#include "watcher/banner_look.hpp"

#include "watcher/banner_state.hpp"
#include "watcher/watcher_constants.hpp"

namespace qw {

namespace {

// Margins of the text rectangles at 96 DPI.
constexpr int TEXT_SIDE_MARGIN = 10;
constexpr int TITLE_TOP_MARGIN = 6;
constexpr int DETAIL_BOTTOM_MARGIN = 4;

// Red goes in the low byte: (178, 24, 34) gives 0x002218B2.
constexpr std::uint32_t colorref(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return r | (g << 8) | (b << 16);
}

}  // namespace

BannerColours banner_colours(BannerState state) {
  switch (state) {
    case BannerState::Leak:
      return {colorref(178, 24, 34), colorref(255, 255, 255)};
    case BannerState::Warning:
      return {colorref(243, 168, 0), colorref(32, 24, 0)};
    default:
      return {colorref(64, 64, 64), colorref(255, 255, 255)};
  }
}

int banner_height(unsigned dpi) { return scale_to_dpi(BANNER_HEIGHT, dpi); }

BannerLayout banner_layout(int width, int height, unsigned dpi) {
  const int side = scale_to_dpi(TEXT_SIDE_MARGIN, dpi);
  const int top = scale_to_dpi(TITLE_TOP_MARGIN, dpi);
  const int bottom = scale_to_dpi(DETAIL_BOTTOM_MARGIN, dpi);
  // Single precision and truncation, so that 84 gives 48 exactly.
  const int split = static_cast<int>(static_cast<float>(height) * 0.58f);
  // At 96 DPI a height of 84 gives split 48, so the title runs from 6 to 54 and the detail from 54
  // to 80; the shared edge keeps them from overlapping.
  const BannerRect title{side, top, width - side, split + top};
  const BannerRect detail{side, title.bottom, width - side, height - bottom};
  return {title, detail};
}

BannerFont banner_font(const BannerFont& at_96, unsigned dpi) {
  // Weight is a boldness, not a length, so it stays unscaled.
  return {scale_to_dpi(at_96.height, dpi), at_96.weight};
}

}  // namespace qw
