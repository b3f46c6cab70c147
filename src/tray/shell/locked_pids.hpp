// A list of process ids in a shared record, guarded by its own lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "core/mutex.hpp"

namespace qw {

class LockedPids {
 public:
  std::vector<std::uint32_t> get() const {
    std::lock_guard<Mutex> hold(lock_);
    return pids_;
  }
  void set(std::vector<std::uint32_t> pids) {
    std::lock_guard<Mutex> hold(lock_);
    pids_ = std::move(pids);
  }

 private:
  mutable Mutex lock_;
  std::vector<std::uint32_t> pids_;
};

}  // namespace qw
