// The end of an action that owns action_busy (the toggle, the tuning run):
// one last refresh of the icon, then action_busy free again, on every path
// out of the owner's work, a thrown exception included.
#pragma once

#include <atomic>
#include <functional>
#include <utility>

#include "tray/base/scoped_flag.hpp"

namespace qw {

class ActionRelease {
 public:
  ActionRelease(std::atomic<bool>& busy, std::function<void()> post_refresh)
      : busy_(busy, /*set_now=*/false), post_refresh_(std::move(post_refresh)) {}
  // The refresh first; busy_, a member, comes free after this body.
  ~ActionRelease() {
    try {
      post_refresh_();
    } catch (...) {
      // The flag must come free even when the refresh cannot be asked for.
    }
  }
  ActionRelease(const ActionRelease&) = delete;
  ActionRelease& operator=(const ActionRelease&) = delete;

 private:
  ScopedFlag busy_;
  std::function<void()> post_refresh_;
};

}  // namespace qw
