#include "watcher/banner_look.hpp"

#include "watcher/banner_state.hpp"

namespace qw {

namespace {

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

BannerLayout banner_layout(int width, int height) {
  // Single precision and truncation, so that 84 gives 48 exactly.
  const int split = static_cast<int>(static_cast<float>(height) * 0.58f);
  const BannerRect title{10, 6, width - 10, split + 6};
  const BannerRect detail{10, title.bottom, width - 10, height - 4};
  return {title, detail};
}

}  // namespace qw
