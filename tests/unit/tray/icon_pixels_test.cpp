#include "tray/icon/icon_pixels.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace qw {
namespace {

TEST(IconPixels, ExactPixelsPerFigure) {
  struct Row {
    IconKind kind;
    int x, y;
    bool white;
  } rows[] = {
      // Power symbol: bar from y 3 to 12, ring 9..12 from the centre, gap at the top.
      {IconKind::On, 16, 2, false},
      {IconKind::On, 16, 3, true},
      {IconKind::On, 14, 12, true},
      {IconKind::On, 18, 8, true},
      {IconKind::On, 19, 8, false},
      {IconKind::On, 16, 13, false},  // between bar and the bottom of the ring
      {IconKind::On, 16, 16, false},  // centre
      {IconKind::On, 16, 28, true},   // bottom of the ring, r = 12
      {IconKind::On, 16, 29, false},  // r = 13
      {IconKind::On, 26, 16, true},   // right of the ring, r = 10
      {IconKind::On, 6, 16, true},    // left, r = 10
      {IconKind::On, 7, 16, true},    // r = 9
      {IconKind::On, 8, 16, false},   // r = 8
      {IconKind::On, 20, 7, false},   // on the ring but inside the gap (|dx| = 4, y <= 9)
      {IconKind::On, 21, 7, true},    // just outside the gap
      {IconKind::On, 12, 27, true},   // lower ring, r = 11.7
      {IconKind::On, 0, 0, false},
      // Three dots of radius 3 at x 7, 16, 25 on row 16.
      {IconKind::TurningOn, 7, 16, true},
      {IconKind::TurningOn, 16, 16, true},
      {IconKind::TurningOn, 25, 16, true},
      {IconKind::TurningOn, 16, 19, true},
      {IconKind::TurningOn, 16, 20, false},
      {IconKind::TurningOn, 18, 18, true},  // 4 + 4 <= 9
      {IconKind::TurningOn, 19, 18, false},  // 9 + 4 > 9
      {IconKind::TurningOn, 11, 16, false},
      {IconKind::TurningOn, 28, 16, true},
      {IconKind::TurningOn, 29, 16, false},
      // Hollow cross: diagonals of width 5 between m 5 and 11.
      {IconKind::Off, 16, 16, false},
      {IconKind::Off, 20, 20, false},  // m = 4: the empty centre
      {IconKind::Off, 21, 21, true},
      {IconKind::Off, 27, 27, true},
      {IconKind::Off, 28, 28, false},
      {IconKind::Off, 5, 5, true},
      {IconKind::Off, 23, 21, true},  // d = 2
      {IconKind::Off, 24, 21, false},  // d = 3
      {IconKind::Off, 11, 21, true},   // lower left arm
      {IconKind::Off, 16, 27, false},  // on the axis, d = 11
  };
  for (const Row& row : rows) {
    EXPECT_EQ(icon_pixel_is_white(row.kind, row.x, row.y), row.white)
        << "kind " << int(row.kind) << " at " << row.x << "," << row.y;
  }
}

TEST(IconPixels, BackgroundColours) {
  const Rgb on = icon_background(IconKind::On);
  const Rgb off = icon_background(IconKind::Off);
  const Rgb amber = icon_background(IconKind::TurningOn);
  EXPECT_EQ((std::array<int, 3>{on.r, on.g, on.b}), (std::array<int, 3>{10, 185, 70}));
  EXPECT_EQ((std::array<int, 3>{off.r, off.g, off.b}), (std::array<int, 3>{200, 45, 45}));
  EXPECT_EQ((std::array<int, 3>{amber.r, amber.g, amber.b}), (std::array<int, 3>{225, 145, 10}));
}

TEST(IconPixels, DibIsBgraBottomUpAndOpaque) {
  const IconDibBytes bytes = icon_dib_bytes(IconKind::On);
  auto at = [&](int x, int y) { return &bytes[static_cast<std::size_t>(((31 - y) * 32 + x) * 4)]; };
  // Top-left background pixel sits in the last memory row.
  EXPECT_EQ(bytes[31 * 32 * 4 + 0], 70);
  EXPECT_EQ(bytes[31 * 32 * 4 + 1], 185);
  EXPECT_EQ(bytes[31 * 32 * 4 + 2], 10);
  // The bar's top pixel is white.
  EXPECT_EQ(at(16, 3)[0], 255);
  EXPECT_EQ(at(16, 3)[2], 255);
  EXPECT_EQ(at(16, 2)[2], 10);
  for (std::size_t i = 3; i < bytes.size(); i += 4) ASSERT_EQ(bytes[i], 255) << i;
}

// The icon resource both programs carry is the green ON figure, as drawn
// for the notification area; tools/make-program-icon writes it.
TEST(IconFile, TheProgramsIconIsTheOnFigure) {
  const std::vector<std::uint8_t> want = ico_file_bytes(IconKind::On);
  std::ifstream in(QW_PROGRAM_ICON_PATH, std::ios::binary);
  ASSERT_TRUE(in) << QW_PROGRAM_ICON_PATH;
  const std::vector<std::uint8_t> got((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
  EXPECT_EQ(got, want) << "run tools/make-program-icon";
  ASSERT_EQ(want.size(), 6u + 16u + 40u + 32u * 32u * 4u + 128u);
  // The first colour byte after the headers is the bottom-left pixel, blue first.
  EXPECT_EQ(want[62], 70);
  EXPECT_EQ(want[63], 185);
  EXPECT_EQ(want[64], 10);
  EXPECT_EQ(want[65], 255);
}

}  // namespace
}  // namespace qw
