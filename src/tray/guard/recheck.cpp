#include "tray/guard/recheck.hpp"

namespace qw {

RecheckVerdict judge_recheck(std::string_view pinned, const std::optional<std::string>& ip) {
  if (!ip) return RecheckVerdict::NoConnectivity;
  if (pinned.empty() || *ip == pinned) return RecheckVerdict::FalseOff;
  return RecheckVerdict::Leak;
}

void record_recheck(TrayState& state, ProbeStart start,
                    const std::optional<std::string>& ip,
                    const std::function<void(std::string_view)>& log) {
  if (!state.reading.offer(start, ip)) return;
  switch (judge_recheck(state.pinned_exit_ip.get(), ip)) {
    case RecheckVerdict::NoConnectivity:
      log(NO_LEAK_LINE);
      state.display_state.store(DisplayState::Unverified);
      break;
    case RecheckVerdict::FalseOff:
      // The IPv4 exit is the pinned one, but an IPv6 bypass still leaks:
      // the display stays as the checker set it.
      if (ipv6_kind(state) == Ipv6Kind::Bypass) break;
      log(FALSE_OFF_LINE);
      if (state.sing_box_state.load() != SingBoxState::NotRunning) {
        state.display_state.store(DisplayState::On);
      }
      break;
    case RecheckVerdict::Leak:
      break;  // the guard acts on the reading at its next pass
  }
}

}  // namespace qw
