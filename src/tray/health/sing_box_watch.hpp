// The sing-box watcher's transition table: what one observation of
// sing-box.exe changes, given what was seen before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "tray/base/display_state.hpp"

namespace qw {

enum class WatchNext : std::uint8_t {
  WaitOnProcesses,  // wait for any of the found processes to end
  Sleep,            // sleep the short poll interval
};

struct WatchStep {
  SingBoxState new_state;  // the sing_box_state to store
  bool changed;            // store new_state
  bool delete_cache;       // the exit-IP cache no longer describes this tunnel
  bool announce_down;      // log DOWN, display Off, refresh, wake the checker
  bool announce_started;   // log the start, start the re-check kicker
  WatchNext next;
};

// running: none when the process snapshot failed, which tells nothing about
// sing-box: the state stays as it was and the watcher looks again shortly.
WatchStep decide_watch_step(SingBoxState prev, std::optional<bool> running);

// A wait on the found processes is possible only when every one could be
// opened and they fit one wait.
bool can_wait_on_processes(std::size_t opened, std::size_t found);

}  // namespace qw
