/*
 * Hands the newest process list from one thread to another. publish replaces the list and raises a
 * counter under the lock, then sets the event; next compares the counters and sleeps on the event
 * between looks.
 */
#include "tray/base/tunnel_feed_win.hpp"

#include <windows.h>

#include <mutex>

namespace qw {

TunnelFeed::TunnelFeed() : ready_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

void TunnelFeed::publish(std::vector<std::uint32_t> pids) {
  {
    std::lock_guard<Mutex> hold(lock_);
    pids_ = std::move(pids);
    ++published_;
  }
  if (ready_) ::SetEvent(ready_.get());
}

std::optional<std::vector<std::uint32_t>> TunnelFeed::next(unsigned wait_ms) {
  const ULONGLONG deadline = ::GetTickCount64() + wait_ms;
  for (;;) {
    {
      std::lock_guard<Mutex> hold(lock_);
      if (published_ != taken_) {
        // Lists published between two calls collapse: with published_ at 5 and taken_ at 2, this
        // returns the fifth list and skips two.
        taken_ = published_;
        return pids_;
      }
    }
    // A set event may stand for a list already taken: look again until the
    // deadline.
    const ULONGLONG now = ::GetTickCount64();
    if (!ready_ || now >= deadline) return std::nullopt;
    if (::WaitForSingleObject(ready_.get(), static_cast<DWORD>(deadline - now)) == WAIT_FAILED) {
      return std::nullopt;
    }
  }
}

}  // namespace qw
