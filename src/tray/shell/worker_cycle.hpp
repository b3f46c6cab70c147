// One cycle of an endless worker. A cycle that throws (out of memory, say)
// is dropped and reported; the worker goes on with its next cycle instead of
// ending for good while the process, and so a possibly wrong icon, lives on.
#pragma once

#include <exception>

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

}  // namespace qw
