/*
 * Checks two decisions of the sing-box watcher by value, with no real process or thread.
 * decide_watch_step turns the previous state and one look at the processes into the new state, the
 * effects due and the next way of waiting. can_wait_on_processes tells from two counts whether
 * waiting is possible.
 */
#include "tray/health/sing_box_watch.hpp"

#include <gtest/gtest.h>

#include "tray/base/display_state.hpp"

namespace qw {
namespace {

// The six rows pair each previous state with running and absent. Finding sing-box running from
// NotObserved changes the state only; from NotRunning it also deletes the cache and announces a
// start.
TEST(SingBoxWatch, TransitionTable) {
  constexpr auto W = WatchNext::WaitOnProcesses;
  constexpr auto S = WatchNext::Sleep;
  struct Row {
    SingBoxState prev;
    bool running;
    SingBoxState after;
    // Flags a row omits stay false and are still compared, so an unexpected effect fails it.
    bool changed = false;
    bool delete_cache = false;
    bool down = false;
    bool started = false;
    WatchNext next;
  } rows[] = {
      {.prev = SingBoxState::NotObserved, .running = true, .after = SingBoxState::Running,
       .changed = true, .next = W},
      {.prev = SingBoxState::NotObserved, .running = false, .after = SingBoxState::NotRunning,
       .changed = true, .delete_cache = true, .down = true, .next = S},
      {.prev = SingBoxState::Running, .running = false, .after = SingBoxState::NotRunning,
       .changed = true, .delete_cache = true, .down = true, .next = S},
      {.prev = SingBoxState::NotRunning, .running = true, .after = SingBoxState::Running,
       .changed = true, .delete_cache = true, .started = true, .next = W},
      {.prev = SingBoxState::Running, .running = true, .after = SingBoxState::Running, .next = W},
      {.prev = SingBoxState::NotRunning, .running = false, .after = SingBoxState::NotRunning,
       .next = S},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("prev " + std::to_string(static_cast<int>(row.prev)) + (row.running ? " running" : " absent"));
    const WatchStep step = decide_watch_step(row.prev, row.running);
    EXPECT_EQ(step.new_state, row.after);
    EXPECT_EQ(step.changed, row.changed);
    EXPECT_EQ(step.delete_cache, row.delete_cache);
    EXPECT_EQ(step.announce_down, row.down);
    EXPECT_EQ(step.announce_started, row.started);
    EXPECT_EQ(step.next, row.next);
  }
}

TEST(SingBoxWatch, AFailedSnapshotKeepsWhatWasSeen) {
  for (const SingBoxState prev :
       {SingBoxState::Running, SingBoxState::NotRunning, SingBoxState::NotObserved}) {
    // nullopt stands for the failed snapshot, distinct from false, which from Running would
    // announce down.
    const WatchStep step = decide_watch_step(prev, std::nullopt);
    EXPECT_FALSE(step.changed) << static_cast<int>(prev);
    EXPECT_FALSE(step.delete_cache || step.announce_down || step.announce_started);
    EXPECT_EQ(step.next, WatchNext::Sleep);
  }
}

TEST(SingBoxWatch, WaitsOnlyWhenAllOpenedAndAtMost64) {
  EXPECT_TRUE(can_wait_on_processes(1, 1));
  EXPECT_TRUE(can_wait_on_processes(64, 64));
  // The counts agree, so only the limit can refuse.
  EXPECT_FALSE(can_wait_on_processes(65, 65));
  EXPECT_FALSE(can_wait_on_processes(1, 2));
  // Equal counts are not enough: an empty set is refused too.
  EXPECT_FALSE(can_wait_on_processes(0, 0));
}

}  // namespace
}  // namespace qw
