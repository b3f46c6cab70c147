#include "tray/icon/icon_pixels.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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

std::array<int, 3> rgb_at(const IconPicture& picture, int x, int y) {
  const std::uint8_t* p =
      &picture.bytes[static_cast<std::size_t>(((picture.size - 1 - y) * picture.size + x) * 4)];
  return {p[2], p[1], p[0]};
}

TEST(IconSize, ThePictureAt96DpiAndTheShellsSizeAbove) {
  const struct {
    unsigned dpi;
    int small_icon_metric;
    int size;
  } cases[] = {
      {96, 16, 32},   // the 32 x 32 picture, shrunk by the shell as ever
      {72, 12, 32},   {0, 16, 32},    // a failed DPI query counts as 96
      {120, 20, 20},  {144, 24, 24},  {168, 28, 28},  {192, 32, 32},  {288, 48, 48},
      {144, 0, 24},   // no metric: 16 scaled to the DPI
      {144, -1, 24},  {120, 0, 20},
      {144, 9, 16},   {480, 100000, 256},  // held to the sizes an icon is built at
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tray_icon_size(c.dpi, c.small_icon_metric), c.size)
        << c.dpi << " DPI, metric " << c.small_icon_metric;
  }
}

TEST(IconPicture, At32ItIsThePictureItself) {
  for (const IconKind kind : {IconKind::On, IconKind::Off, IconKind::TurningOn}) {
    const IconDibBytes want = icon_dib_bytes(kind);
    const IconPicture got = icon_picture(kind, 32);
    ASSERT_EQ(got.size, 32);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), got.bytes.begin(), got.bytes.end()))
        << "kind " << int(kind);
  }
}

// Twice the size: every pixel of the picture becomes a 2 x 2 block of it.
TEST(IconPicture, At64EachPixelBecomesABlock) {
  for (const IconKind kind : {IconKind::On, IconKind::Off, IconKind::TurningOn}) {
    const IconPicture big = icon_picture(kind, 64);
    const Rgb bg = icon_background(kind);
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        const bool white = icon_pixel_is_white(kind, x / 2, y / 2);
        const std::array<int, 3> want =
            white ? std::array<int, 3>{255, 255, 255} : std::array<int, 3>{bg.r, bg.g, bg.b};
        ASSERT_EQ(rgb_at(big, x, y), want) << "kind " << int(kind) << " at " << x << "," << y;
      }
    }
  }
}

// Pixels worked out by hand from the share of white under each of them.
TEST(IconPicture, EachPixelTakesTheShareOfWhiteUnderIt) {
  struct Row {
    IconKind kind;
    int size, x, y;
    std::array<int, 3> rgb;
  } rows[] = {
      // 16: 2 x 2 blocks. Only (5, 5) of (4..5, 4..5) is on the cross: a quarter.
      {IconKind::Off, 16, 2, 2, {214, 98, 98}},
      {IconKind::Off, 16, 8, 8, {200, 45, 45}},  // the empty centre
      {IconKind::Off, 16, 12, 12, {255, 255, 255}},  // (24..25, 24..25), all on the arm
      {IconKind::On, 16, 0, 0, {10, 185, 70}},
      // 24: a pixel spans 4/3 of the picture's. (12, 5) lies on the bar's
      // columns 16 and 17, rows 6 and 7: all white.
      {IconKind::On, 24, 12, 5, {255, 255, 255}},
      // (10, 5): half on column 13 (in the gap of the ring), half on the bar's 14.
      {IconKind::On, 24, 10, 5, {133, 220, 163}},
      {IconKind::On, 24, 12, 12, {10, 185, 70}},  // the centre, inside the ring
      {IconKind::TurningOn, 24, 12, 12, {255, 255, 255}},  // the middle dot
      {IconKind::TurningOn, 24, 0, 12, {225, 145, 10}},
  };
  for (const Row& row : rows) {
    const IconPicture picture = icon_picture(row.kind, row.size);
    ASSERT_EQ(picture.size, row.size);
    EXPECT_EQ(rgb_at(picture, row.x, row.y), row.rgb)
        << "kind " << int(row.kind) << " at " << row.size << ": " << row.x << "," << row.y;
  }
}

// In high-contrast mode every kind takes the system's window colours, and
// the kinds still differ pixel for pixel by their figures.
TEST(IconPicture, HighContrastUsesTheGivenColoursAndKeepsTheFigures) {
  const Rgb window{0, 0, 0};
  const Rgb text{255, 255, 0};
  const IconPalette palette = high_contrast_palette(window, text);
  const IconKind kinds[] = {IconKind::Off, IconKind::On, IconKind::TurningOn};
  std::vector<std::vector<std::uint8_t>> pictures;
  for (const IconKind kind : kinds) {
    const IconPicture picture = icon_picture(kind, ICON_SIZE, palette);
    for (int y = 0; y < ICON_SIZE; ++y) {
      for (int x = 0; x < ICON_SIZE; ++x) {
        const std::uint8_t* p = &picture.bytes[static_cast<std::size_t>(((ICON_SIZE - 1 - y) * ICON_SIZE + x) * 4)];
        const Rgb want = icon_pixel_is_white(kind, x, y) ? text : window;
        ASSERT_EQ((std::array<int, 4>{p[2], p[1], p[0], p[3]}),
                  (std::array<int, 4>{want.r, want.g, want.b, 255}))
            << static_cast<int>(kind) << " at " << x << "," << y;
      }
    }
    pictures.push_back(picture.bytes);
  }
  EXPECT_NE(pictures[0], pictures[1]);
  EXPECT_NE(pictures[1], pictures[2]);
  EXPECT_NE(pictures[0], pictures[2]);
  // The usual palette gives the usual picture.
  EXPECT_EQ(icon_picture(IconKind::On, 20, state_palette(IconKind::On)).bytes,
            icon_picture(IconKind::On, 20).bytes);
}

TEST(IconPicture, OpaqueAtEverySizeAndHeldToTheBounds) {
  for (const int size : {16, 20, 24, 28, 40, 48, 80}) {
    const IconPicture picture = icon_picture(IconKind::On, size);
    ASSERT_EQ(picture.size, size);
    ASSERT_EQ(picture.bytes.size(), static_cast<std::size_t>(size * size * 4));
    for (std::size_t i = 3; i < picture.bytes.size(); i += 4) ASSERT_EQ(picture.bytes[i], 255);
  }
  EXPECT_EQ(icon_picture(IconKind::Off, 0).size, 16);
  EXPECT_EQ(icon_picture(IconKind::Off, -5).size, 16);
  EXPECT_EQ(icon_picture(IconKind::Off, 1 << 30).size, 256);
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
