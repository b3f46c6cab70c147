/*
 * Works out what one look at the sing-box process changes, and whether the watcher can wait on
 * process handles.
 */
#include "tray/sing_box_watch.hpp"

#include "tray/display_state.hpp"
#include "tray/tray_constants.hpp"

namespace qw {

WatchStep decide_watch_step(std::uint8_t prev, bool running) {
  const std::uint8_t now_state = running ? SING_BOX_RUNNING : SING_BOX_NOT_RUNNING;
  WatchStep step{now_state, prev != now_state, false, false, false,
                 running ? WatchNext::WaitOnProcesses : WatchNext::Sleep};
  if (!step.changed) return step;
  // Only a first look that finds it running is silent; a first look that finds it missing still
  // announces down.
  if (running && prev == SING_BOX_NOT_OBSERVED) return step;  // already up at start: silent
  step.delete_cache = true;
  step.announce_down = !running;
  step.announce_started = running;
  return step;
}

// Every process found must have been opened, or the exit of an unopened one would go unnoticed.
bool can_wait_on_processes(std::size_t opened, std::size_t found) {
  return found > 0 && opened == found && found <= WATCH_MAX_HANDLES;
}

}  // namespace qw
