#include "tray/health/verify_exit.hpp"

namespace qw {

bool verify_exit_ip(ReadingRecord& reading, std::string_view pinned, const VerifySeams& seams) {
  const std::uint64_t deadline = seams.now_ms() + VERIFY_WINDOW_MS;
  for (;;) {
    const std::uint64_t now = seams.now_ms();
    if (now >= deadline) return false;
    const std::uint64_t left = deadline - now;
    seams.sleep(static_cast<unsigned>(left < VERIFY_PAUSE_MS ? left : VERIFY_PAUSE_MS));
    const std::uint64_t after = seams.now_ms();
    if (after > deadline) return false;
    // What is left of the minute, and for an attempt that falls on its very
    // end (the thirtieth with instant probes) one pause more at most.
    const std::uint64_t budget = deadline - after > VERIFY_PAUSE_MS ? deadline - after : VERIFY_PAUSE_MS;
    const ProbeStart start = reading.begin_probe(after);
    std::optional<std::string> ip = seams.probe(static_cast<unsigned>(budget));
    const bool pinned_answer = reading_kind(pinned, ip) == ReadingKind::Pinned;
    if (!reading.offer(start, std::move(ip)) || !pinned_answer) continue;
    if (!seams.ipv6_clean) return true;
    // The IPv6 feed reads that side after the same change; a change that
    // comes meanwhile voids the IPv4 answer, and the loop probes again.
    while (reading.fresh_kind(pinned) == ReadingKind::Pinned) {
      if (seams.ipv6_clean()) return true;
      if (seams.now_ms() >= deadline) return false;
      seams.sleep(VERIFY_IPV6_LOOK_MS);
    }
  }
}

}  // namespace qw
