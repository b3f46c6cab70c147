#include "tray/health/sing_box_watch.hpp"

#include "tray/base/display_state.hpp"
#include "tray/base/tray_constants.hpp"

namespace qw {

WatchStep decide_watch_step(SingBoxState prev, std::optional<bool> observed) {
  if (!observed) {
    return {.new_state = prev, .changed = false, .delete_cache = false, .announce_down = false,
            .announce_started = false, .next = WatchNext::Sleep};
  }
  const bool running = *observed;
  const SingBoxState now_state = running ? SingBoxState::Running : SingBoxState::NotRunning;
  WatchStep step{.new_state = now_state,
                 .changed = prev != now_state,
                 .delete_cache = false,
                 .announce_down = false,
                 .announce_started = false,
                 .next = running ? WatchNext::WaitOnProcesses : WatchNext::Sleep};
  if (!step.changed) return step;
  if (running && prev == SingBoxState::NotObserved) return step;  // already up at start: silent
  step.delete_cache = true;
  step.announce_down = !running;
  step.announce_started = running;
  return step;
}

bool can_wait_on_processes(std::size_t opened, std::size_t found) {
  // Zero needs its own test, since 0 opened of 0 found would pass the equality.
  return found > 0 && opened == found && found <= WATCH_MAX_HANDLES;
}

}  // namespace qw
