/*
 * Pins the banner's colours, rectangles and fonts as plain numbers, with no window involved. The
 * height comes from the DPI, and that scaled height is then passed to the layout together with the
 * same DPI, which scales the margins. Rectangles hold edges rather than sizes, and the title's
 * bottom is the detail's top, so the two never overlap or leave a gap.
 */
#include "watcher/banner_look.hpp"

#include <gtest/gtest.h>

namespace {

struct ColourCase {
  // A raw byte, so that the table can also try values such as 255, which must fall back to grey.
  std::uint8_t state;
  // In the Windows order 0x00BBGGRR: 0x002218B2 is red 0xB2, green 0x18 and blue 0x22.
  std::uint32_t background;
  std::uint32_t text;
};

TEST(BannerLook, ColoursByState) {
  const ColourCase cases[] = {
      {1, 0x002218B2, 0x00FFFFFF},  // red, white
      {2, 0x0000A8F3, 0x00001820},  // amber, near black
      {0, 0x00404040, 0x00FFFFFF},  // grey for everything else
      {3, 0x00404040, 0x00FFFFFF},
      {4, 0x00404040, 0x00FFFFFF},
      {255, 0x00404040, 0x00FFFFFF},
  };
  for (const auto& c : cases) {
    const qw::BannerColours got = qw::banner_colours(static_cast<qw::BannerState>(c.state));
    EXPECT_EQ(got.background, c.background) << "state " << int(c.state);
    EXPECT_EQ(got.text, c.text) << "state " << int(c.state);
  }
}

// For height 84 the split is 0.58 x 84 = 48.72, cut to 48; with the top margin of 6 the title ends
// at 54. The detail stops 4 above the strip's bottom, at 80. Only the right edge follows the
// width.
TEST(BannerLook, TitleOverDetailInTheStrip) {
  for (const int width : {1920, 1024, 800}) {
    const qw::BannerLayout got = qw::banner_layout(width, 84);
    EXPECT_EQ(got.title.left, 10);
    EXPECT_EQ(got.title.top, 6);
    EXPECT_EQ(got.title.right, width - 10);
    EXPECT_EQ(got.title.bottom, 54);
    EXPECT_EQ(got.detail.left, 10);
    EXPECT_EQ(got.detail.top, 54);
    EXPECT_EQ(got.detail.right, width - 10);
    EXPECT_EQ(got.detail.bottom, 80);
  }
}

TEST(BannerLook, SplitIsTruncatedNotRounded) {
  // 0.58 x 10 = 5.8: truncation gives 5, rounding would give 6.
  EXPECT_EQ(qw::banner_layout(100, 10).title.bottom, 5 + 6);
}

struct DpiCase {
  // A DPI of 0 stands for a failed query and must give the same figures as 96.
  unsigned dpi;
  int height;
  qw::BannerRect title;   // for a strip 1000 pixels wide
  qw::BannerRect detail;
  int title_font;
  int detail_font;
};

// Every figure of 96 DPI scaled as MulDiv rounds; the split stays 0.58 of
// the scaled height, truncated.
TEST(BannerLook, ScalesWithTheDpiOfItsMonitor) {
  // At 120 DPI the factor is 1.25: the side margin 12.5 rounds to 13, the top margin 7.5 to 8, and
  // the height is 105. The split is 0.58 x 105 = 60.9, cut to 60, so the title ends at 60 + 8 =
  // 68.
  const DpiCase cases[] = {
      {96, 84, {10, 6, 990, 54}, {10, 54, 990, 80}, 30, 19},
      {120, 105, {13, 8, 987, 68}, {13, 68, 987, 100}, 38, 24},
      {144, 126, {15, 9, 985, 82}, {15, 82, 985, 120}, 45, 29},
      {168, 147, {18, 11, 982, 96}, {18, 96, 982, 140}, 53, 33},
      {192, 168, {20, 12, 980, 109}, {20, 109, 980, 160}, 60, 38},
      {0, 84, {10, 6, 990, 54}, {10, 54, 990, 80}, 30, 19},  // the query failed
  };
  auto same = [](const qw::BannerRect& a, const qw::BannerRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  for (const auto& c : cases) {
    const int height = qw::banner_height(c.dpi);
    EXPECT_EQ(height, c.height) << c.dpi << " DPI";
    const qw::BannerLayout got = qw::banner_layout(1000, height, c.dpi);
    EXPECT_TRUE(same(got.title, c.title))
        << c.dpi << " DPI: title " << got.title.left << "," << got.title.top << ","
        << got.title.right << "," << got.title.bottom;
    EXPECT_TRUE(same(got.detail, c.detail))
        << c.dpi << " DPI: detail " << got.detail.left << "," << got.detail.top << ","
        << got.detail.right << "," << got.detail.bottom;
    EXPECT_EQ(qw::banner_font(qw::TITLE_FONT, c.dpi).height, c.title_font) << c.dpi << " DPI";
    EXPECT_EQ(qw::banner_font(qw::DETAIL_FONT, c.dpi).height, c.detail_font) << c.dpi << " DPI";
  }
}

// Only the height of a font scales with the DPI; its weight must pass through unchanged.
TEST(BannerLook, FontsKeepTheirWeightAtAnyDpi) {
  EXPECT_EQ(qw::banner_font(qw::TITLE_FONT, 144).weight, 700);
  EXPECT_EQ(qw::banner_font(qw::DETAIL_FONT, 144).weight, 400);
}

}  // namespace
