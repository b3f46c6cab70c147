/*
 * Chooses the tooltip text and icon from one set of inputs, and prepares the text parts around it,
 * without any system call. choose_tooltip is an ordered table in which the first matching row
 * wins, so moving a row changes what the user sees.
 */
#include "tray/icon/tray_icon.hpp"

#include "tray/base/tray_state.hpp"

namespace qw {
namespace {

constexpr std::int64_t SECS_PER_DAY = 86400;
constexpr std::int64_t URGENT_SECS = 5 * SECS_PER_DAY;

// Green stands for what is wanted, not for what was verified: it needs the proxy not marked off
// and the second reading of the state not Off.
IconKind intent_icon(const TooltipInputs& in) {
  return !in.marked_off && in.state_again != DisplayState::Off ? IconKind::On : IconKind::Off;
}

}  // namespace

TooltipChoice choose_tooltip(const TooltipInputs& in) {
  const std::string& s = in.suffix;
  const bool turning_on = turning_on_window_open(in.turning_on, in.turning_on_since, in.now);
  // Never green while traffic leaves over IPv6 past the tunnel; an ON
  // request still waiting stays amber, and the proxy switched off says so
  // itself.
  if (!in.ipv6_bypass.empty() && !in.marked_off &&
      (in.state == DisplayState::On || !turning_on)) {
    return {"sing-box proxy: IPv6 BYPASS \u2014 exit " + in.ipv6_bypass + " past the tunnel" + s,
            IconKind::Off};
  }
  if (in.state == DisplayState::On) {
    return {"sing-box proxy: ON \u2014 exit " + in.ip + s, intent_icon(in)};
  }
  if (turning_on) {
    return {"sing-box proxy: turning ON \u2014 verifying exit IP\u2026" + s, IconKind::TurningOn};
  }
  if (in.state == DisplayState::Off) {
    if (in.sing_box_state != SingBoxState::NotRunning) {
      return {"sing-box proxy: OFF \u2014 raw exit " + in.ip + s, intent_icon(in)};
    }
    return {"sing-box proxy: OFF \u2014 sing-box not running" + s, intent_icon(in)};
  }
  // Here the state is neither On nor Off, so no exit IP is named.
  if (!in.marked_off && in.state_again != DisplayState::Off) {
    return {"sing-box proxy: ON \u2014 exit unverified (proxy busy?)" + s, intent_icon(in)};
  }
  return {"sing-box proxy: OFF \u2014 checking\u2026" + s, intent_icon(in)};
}

std::string renewal_suffix_text(bool countdown_on, std::optional<std::int64_t> deadline,
                                std::int64_t now) {
  if (!countdown_on || !deadline) return {};
  // Compared first so that a far-past deadline cannot overflow the difference.
  if (*deadline <= now) return " \u00b7 IP EXPIRED \u2014 renew your proxy!";
  const std::int64_t remaining = *deadline - now;
  // A started day counts as a whole one: 1 second left gives 1d, 90000 seconds give 2d.
  const std::string days = std::to_string(remaining / SECS_PER_DAY + 1);
  if (remaining > URGENT_SECS) return " \u00b7 renew in " + days + "d";
  return " \u00b7 RENEW PROXY NOW (" + days + "d left)";
}

std::string cut_to_utf16_units(std::string_view utf8, std::size_t max_units) {
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    std::size_t len = 1;
    if (lead >= 0xF0) len = 4;
    else if (lead >= 0xE0) len = 3;
    else if (lead >= 0xC0) len = 2;
    // With max_units 2, a letter followed by a four-byte character keeps only the letter, since 1
    // + 2 exceeds 2.
    const std::size_t cost = len == 4 ? 2 : 1;  // four-byte sequences are surrogate pairs
    if (units + cost > max_units) break;
    units += cost;
    i += len;
  }
  // A sequence cut short at the end of the text can push i past its size; substr stops at the end.
  return std::string(utf8.substr(0, i));
}

}  // namespace qw
