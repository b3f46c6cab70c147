/*
 * Checks the banner's timing rules as pure functions of time and state, with no window involved.
 * Two deadlines, one counted from the start and one from a snooze click, each hold the banner
 * back, and a separate decision tells the timer what to do with a banner that may already be
 * visible.
 */
#include "watcher/banner_window.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr std::int64_t START = 1'750'000'000;

struct ShowCase {
  const char* name;
  std::int64_t now;
  std::int64_t quiet_until;
  std::int64_t snooze_until;
  std::uint64_t wparam;
  bool shown;
};

// The banner shows once both deadlines are reached and the low byte of wparam is 1, 2 or 3. Each
// deadline is exclusive: hidden at quiet - 1, shown at quiet. The click falls at START + 420, so
// its snooze ends at START + 540. For 0x100 the low byte is 0, so it stays hidden.
TEST(BannerVisibility, ShowDecisionByTable) {
  const std::int64_t quiet = qw::start_quiet_deadline(START);
  const std::int64_t click = quiet + 300;
  const std::int64_t snooze = qw::snooze_deadline(click);
  const ShowCase cases[] = {
      {"at start", START, quiet, 0, 1, false},
      {"last quiet second", quiet - 1, quiet, 0, 2, false},
      {"quiet period over", quiet, quiet, 0, 1, true},
      {"amber after quiet", quiet + 1, quiet, 0, 2, true},
      {"config error byte", quiet + 1, quiet, 0, 3, true},
      {"hidden state", quiet + 1, quiet, 0, 0, false},
      {"only the low byte counts", quiet + 1, quiet, 0, 0x100, false},
      {"low byte of a wide value", quiet + 1, quiet, 0, 0xFFFF'FFFF'0000'0001ULL, true},
      {"60 s after a snooze click", click + 60, quiet, snooze, 1, false},
      {"last snoozed second", snooze - 1, quiet, snooze, 1, false},
      {"121 s after the click", click + 121, quiet, snooze, 1, true},
      {"snooze and quiet both over", snooze, quiet, snooze, 2, true},
      // Signed comparisons throughout.
      {"clock at 0 within the quiet period", 0, 120, 0, 1, false},
      {"negative snooze", quiet + 1, quiet, std::numeric_limits<std::int64_t>::min(), 1, true},
  };
  for (const auto& c : cases) {
    // The snooze deadline goes before the quiet one here, the reverse of the field order in
    // ShowCase. Both are std::int64_t, so the compiler would not catch a swap.
    EXPECT_EQ(qw::banner_should_show(c.now, c.snooze_until, c.quiet_until, c.wparam), c.shown)
        << c.name;
  }
}

TEST(BannerVisibility, QuietAndSnoozeLastTwoMinutes) {
  EXPECT_EQ(qw::start_quiet_deadline(START), START + 120);
  EXPECT_EQ(qw::snooze_deadline(START), START + 120);
}

// A hidden banner is left alone whatever the setting says; the timer never shows one. A visible
// one is raised again while the setting is on and hidden once it is off.
TEST(BannerVisibility, TimerKeepsVisibleBannerOnTopOrHidesIt) {
  const struct {
    bool visible = false;
    bool banner_enabled = false;
    qw::TimerAction action;
  } rows[] = {
      {.banner_enabled = true, .action = qw::TimerAction::Nothing},
      {.action = qw::TimerAction::Nothing},
      {.visible = true, .banner_enabled = true, .action = qw::TimerAction::RaiseTopmost},
      {.visible = true, .action = qw::TimerAction::Hide},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(qw::timer_action(row.visible, row.banner_enabled), row.action)
        << "visible " << row.visible << ", banner setting " << row.banner_enabled;
  }
}

}  // namespace
