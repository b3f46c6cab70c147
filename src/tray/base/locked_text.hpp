// A text field of a shared record, guarded by its own lock.
#pragma once

#include <mutex>
#include <string>

#include "core/support/mutex.hpp"

namespace qw {

class LockedText {
 public:
  std::string get() const {
    std::lock_guard<Mutex> hold(lock_);
    return text_;
  }
  void set(std::string text) {
    std::lock_guard<Mutex> hold(lock_);
    text_ = std::move(text);
  }

 private:
  mutable Mutex lock_;
  std::string text_;
};

}  // namespace qw
