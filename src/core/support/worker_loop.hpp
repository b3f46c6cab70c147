// The endless loop of a worker thread, one for every worker of the suite. A
// cycle that throws (out of memory, say) is dropped and reported as a PANIC;
// the worker goes on with its next cycle instead of ending for good while
// the process, and so a possibly wrong icon or banner, lives on.
#pragma once

#include <exception>
#include <string>

namespace qw {

// Runs cycle; when it throws, hands the exception's text to on_failure.
// Nothing escapes, not even from on_failure. True when the cycle completed.
template <typename Cycle, typename OnFailure>
bool run_worker_cycle(Cycle&& cycle, OnFailure&& on_failure) noexcept {
  try {
    cycle();
    return true;
  } catch (const std::exception& e) {
    try {
      on_failure(e.what());
    } catch (...) {
    }
  } catch (...) {
    try {
      on_failure("unknown exception");
    } catch (...) {
    }
  }
  return false;
}

// Runs cycle after cycle for the life of the process, each followed by
// pause(completed), completed being false after a cycle that threw. A
// throwing cycle is reported as panic("{name}: {what}"), the program's own
// PANIC line. The pause is the worker's own wait (a sleep, or a wait on the
// objects that end it early) and should not throw: an exception from it
// leaves the loop.
template <typename Cycle, typename Pause, typename Panic>
[[noreturn]] void run_worker_loop(const char* name, Cycle&& cycle, Pause&& pause, Panic&& panic) {
  for (;;) {
    const bool completed = run_worker_cycle(cycle, [&](const char* what) {
      panic(std::string(name) + ": " + what);
    });
    pause(completed);
  }
}

}  // namespace qw
