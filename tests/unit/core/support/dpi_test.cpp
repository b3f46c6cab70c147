/*
 * Checks the scaling of a pixel figure from 96 DPI to another setting, and the limits put on that
 * setting before it is used.
 */
#include "core/support/dpi.hpp"

#include <gtest/gtest.h>

namespace {

struct ScaleCase {
  int figure;
  unsigned dpi;
  int scaled;
};

TEST(Dpi, ScalesAsMulDivRounds) {
  const ScaleCase cases[] = {
      {84, 96, 84},   {84, 120, 105}, {84, 144, 126}, {84, 168, 147}, {84, 192, 168},
      {30, 144, 45},  {19, 144, 29},  // 28.5: half rounds away from zero
      {19, 120, 24},  // 23.75
      {10, 120, 13},  // 12.5
      {6, 120, 8},    // 7.5
      {4, 120, 5},    {16, 144, 24},  {0, 144, 0},    {84, 72, 63},
      {84, 480, 420}, {-10, 120, -13},  // as MulDiv: away from zero on both sides
  };
  // The figure is multiplied by the DPI and divided by 96: 19 at 120 gives 23.75 and so 24, and
  // -10 gives -12.5 and so -13.
  for (const auto& c : cases) {
    EXPECT_EQ(qw::scale_to_dpi(c.figure, c.dpi), c.scaled)
        << "figure " << c.figure << " at " << c.dpi << " DPI";
  }
}

TEST(Dpi, UsableDpiByTable) {
  const struct {
    unsigned dpi;
    unsigned usable;
  } cases[] = {
      {0, 96},     // the query failed
      {1, 48},     {47, 48},   {48, 48},   {96, 96},   {144, 144},
      {480, 480},  {960, 960}, {961, 960}, {0xFFFFFFFFu, 960},
  };
  for (const auto& c : cases) EXPECT_EQ(qw::usable_dpi(c.dpi), c.usable) << c.dpi << " DPI";
}

// The DPI is bounded before scaling: 0 counts as 96, the huge value as 960 (84 * 960 / 96 = 840)
// and 3 as 48, which halves 84 to 42.
TEST(Dpi, BrokenSettingsScaleWithinTheBounds) {
  EXPECT_EQ(qw::scale_to_dpi(84, 0), 84);
  EXPECT_EQ(qw::scale_to_dpi(84, 0xFFFFFFFFu), 840);
  EXPECT_EQ(qw::scale_to_dpi(84, 3), 42);
}

}  // namespace
