// The tooltip table, the intent rule for the icon, the renewal countdown and
// the cut to the 127-unit tip field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tray/base/display_state.hpp"
#include "tray/icon/icon_pixels.hpp"

namespace qw {

struct TooltipInputs {
  DisplayState state;        // display_state read once at the start
  DisplayState state_again;  // display_state read again for the intent rule
  SingBoxState sing_box_state;
  std::string ip;  // last_exit_ip
  bool turning_on;
  std::int64_t turning_on_since;
  std::int64_t now;
  bool marked_off;  // proxy_marked_off
  std::string suffix;
  std::string ipv6_bypass;  // the IPv6 exit of a fresh bypass; empty: none
};

struct TooltipChoice {
  std::string text;  // UTF-8, not yet cut
  IconKind icon;
};

TooltipChoice choose_tooltip(const TooltipInputs& in);

// Empty when the countdown is off or there is no deadline.
std::string renewal_suffix_text(bool countdown_on, std::optional<std::int64_t> deadline,
                                std::int64_t now);

// The longest prefix of the UTF-8 text that fits max_units UTF-16 units; a
// character is never split.
std::string cut_to_utf16_units(std::string_view utf8, std::size_t max_units);

}  // namespace qw
