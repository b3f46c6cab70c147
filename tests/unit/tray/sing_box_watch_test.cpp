/*
 * Checks the two pure decisions of the sing-box watch: what follows from the last observed state
 * and the present one, and whether the watcher can wait on the processes it found.
 */
#include "tray/sing_box_watch.hpp"

#include <gtest/gtest.h>

#include "tray/display_state.hpp"

namespace qw {
namespace {

// The first observation always counts as a change, but finding sing-box already running then is no
// start: nothing is announced and the cache stays. Finding it absent is announced as down at once.
// The next step depends only on whether it runs now.
TEST(SingBoxWatch, TransitionTable) {
  constexpr auto W = WatchNext::WaitOnProcesses;
  constexpr auto S = WatchNext::Sleep;
  struct Row {
    std::uint8_t prev;
    bool running;
    std::uint8_t after;
    bool changed, delete_cache, down, started;
    WatchNext next;
  } rows[] = {
      {SING_BOX_NOT_OBSERVED, true, SING_BOX_RUNNING, true, false, false, false, W},
      {SING_BOX_NOT_OBSERVED, false, SING_BOX_NOT_RUNNING, true, true, true, false, S},
      {SING_BOX_RUNNING, false, SING_BOX_NOT_RUNNING, true, true, true, false, S},
      {SING_BOX_NOT_RUNNING, true, SING_BOX_RUNNING, true, true, false, true, W},
      {SING_BOX_RUNNING, true, SING_BOX_RUNNING, false, false, false, false, W},
      {SING_BOX_NOT_RUNNING, false, SING_BOX_NOT_RUNNING, false, false, false, false, S},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("prev " + std::to_string(row.prev) + (row.running ? " running" : " absent"));
    const WatchStep step = decide_watch_step(row.prev, row.running);
    EXPECT_EQ(step.new_state, row.after);
    EXPECT_EQ(step.changed, row.changed);
    EXPECT_EQ(step.delete_cache, row.delete_cache);
    EXPECT_EQ(step.announce_down, row.down);
    EXPECT_EQ(step.announce_started, row.started);
    EXPECT_EQ(step.next, row.next);
  }
}

// The limit of 64 is inclusive. Equal counts are not enough by themselves: 0 and 0 leaves nothing
// to wait on.
TEST(SingBoxWatch, WaitsOnlyWhenAllOpenedAndAtMost64) {
  EXPECT_TRUE(can_wait_on_processes(1, 1));
  EXPECT_TRUE(can_wait_on_processes(64, 64));
  EXPECT_FALSE(can_wait_on_processes(65, 65));
  EXPECT_FALSE(can_wait_on_processes(1, 2));
  EXPECT_FALSE(can_wait_on_processes(0, 0));
}

}  // namespace
}  // namespace qw
