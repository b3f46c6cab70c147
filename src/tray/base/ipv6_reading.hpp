// The last IPv6 exit reading, beside the IPv4 one of exit_reading.hpp and
// measured against the same tunnel epoch: a reading whose lookup began
// before the last tunnel change counts as no reading at all.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/support/mutex.hpp"

namespace qw {

enum class Ipv6Kind : std::uint8_t {
  None,    // nothing read since the last tunnel change
  NoPath,  // no IPv6 path out (also while the check is switched off)
  Pinned,  // the pinned IPv6 exit
  Bypass,  // an IPv6 exit with no IPv6 pin, or another one
};

// Clean: nothing leaves over IPv6 past the tunnel.
bool ipv6_clean(Ipv6Kind kind);

struct Ipv6ProbeStart {
  std::uint64_t epoch = 0;
  std::uint64_t order = 0;
};

class Ipv6ReadingRecord {
 public:
  // Taken as a lookup begins, with the tunnel epoch of the IPv4 record.
  Ipv6ProbeStart begin(std::uint64_t epoch) { return {epoch, order_.fetch_add(1) + 1}; }
  // Keeps the reading unless one begun later is kept already. True when it
  // counts now: kept, and taken in epoch_now.
  bool offer(Ipv6ProbeStart start, std::optional<std::string> ip, std::uint64_t epoch_now);
  // pin: empty when nothing is pinned for IPv6.
  Ipv6Kind fresh_kind(std::uint64_t epoch_now, std::string_view pin) const;
  // The address of a fresh bypass, or empty.
  std::string fresh_bypass(std::uint64_t epoch_now, std::string_view pin) const;
  // The ipv6_check setting as the exit-IP checker last read it; off, every
  // reading is NoPath.
  void set_checking(bool on) { checking_.store(on); }
  bool checking() const { return checking_.load(); }

 private:
  std::atomic<std::uint64_t> order_{0};
  std::atomic<bool> checking_{false};
  mutable Mutex lock_;
  bool taken_ = false;  // under lock_, as the two below
  Ipv6ProbeStart start_;
  std::optional<std::string> ip_;
};

}  // namespace qw
