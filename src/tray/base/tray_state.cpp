#include "tray/base/tray_state.hpp"

#include "tray/base/tray_constants.hpp"

namespace qw {

bool turning_on_window_open(bool turning_on, std::int64_t turning_on_since, std::int64_t now) {
  // A start time ahead of the clock (the clock stepped back) still counts
  // as inside the window, as the plain difference says.
  return turning_on && now - turning_on_since < TURNING_ON_WINDOW_SECS;
}

bool turning_on_window_open(const TrayState& state, std::int64_t now) {
  return turning_on_window_open(state.turning_on.load(), state.turning_on_since.load(), now);
}

Ipv6Kind ipv6_kind(const TrayState& state) {
  return state.reading_v6.fresh_kind(state.reading.epoch(), state.pinned_exit_ipv6.get());
}

std::string ipv6_bypass_address(const TrayState& state) {
  return state.reading_v6.fresh_bypass(state.reading.epoch(), state.pinned_exit_ipv6.get());
}

}  // namespace qw
