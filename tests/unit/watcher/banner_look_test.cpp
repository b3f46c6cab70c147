#include "watcher/banner_look.hpp"

#include <gtest/gtest.h>

namespace {

struct ColourCase {
  std::uint8_t state;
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

}  // namespace
