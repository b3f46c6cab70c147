// A flag of the shared record held for a scope: false again on every path
// out of it, a thrown exception included, so that no failure leaves the
// next run locked out.
#pragma once

#include <atomic>

namespace qw {

class ScopedFlag {
 public:
  // set_now: the scope raises the flag itself; otherwise its owner already
  // did (by exchange, when it won the flag).
  ScopedFlag(std::atomic<bool>& flag, bool set_now) noexcept : flag_(flag) {
    if (set_now) flag_.store(true);
  }
  ~ScopedFlag() { flag_.store(false); }
  ScopedFlag(const ScopedFlag&) = delete;
  ScopedFlag& operator=(const ScopedFlag&) = delete;

 private:
  std::atomic<bool>& flag_;
};

}  // namespace qw
