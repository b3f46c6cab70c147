// What every matched app must be, free, frozen or closed, decided from what
// the guard observes now. The promise: a matched app runs unfrozen only
// while the proxy counts as verified on (the intent is on and the last
// exit-IP reading taken after the last tunnel change is the pinned IP).
// Latches and phases save work elsewhere; they never decide here.
#pragma once

#include <cstdint>

#include "tray/apps/hold.hpp"
#include "tray/base/display_state.hpp"
#include "tray/base/exit_reading.hpp"
#include "tray/base/ipv6_reading.hpp"
#include "tray/base/keep_closed_choice.hpp"

namespace qw {

enum class Fate : std::uint8_t {
  Free,
  Freeze,               // with Hold::Reversible
  FreezeUntilVerified,  // with Hold::UntilVerified
  Close,
};

struct GuardView {
  bool intent_off = false;  // proxy-state.txt says "off"
  bool pinned = false;      // a pinned exit IP exists
  ReadingKind reading = ReadingKind::None;
  // The IPv6 side, read against the same tunnel epoch (NoPath while the
  // check is off).
  Ipv6Kind ipv6 = Ipv6Kind::NoPath;
  // An ON request or an auto-enable waits for its verification.
  bool verifying = false;
  // A tuning run holds what it froze until its own verification, after its
  // script restarted the tunnel: a reading from before proves nothing.
  bool tuning = false;
  // The display shows Off: the tunnel looks down (its process gone, say).
  bool display_off = false;
  KeepClosedChoice choice = KeepClosedChoice::KeepClosed;
  bool close_while_off = true;
  bool auto_enable = true;
};

// The intent is on and the fresh readings of both families are clean: the
// IPv4 exit is the pinned one and nothing leaves over IPv6 past the tunnel.
bool verified_on(const GuardView& view);
// The IPv4 half of it alone.
bool exit_verified(const GuardView& view);
// Closing or the auto-enable is in force: otherwise nothing is done to apps.
bool guard_acts(const GuardView& view);
// The user keeps the apps closed (close_while_off, and the choice is so).
bool closing_chosen(const GuardView& view);
Fate app_fate(const GuardView& view, Hold hold);
// An app frozen now is to be handed to an auto-enable that switches the
// proxy on (the "allow" path), not just kept frozen.
bool auto_enable_wanted(const GuardView& view);
// A probe would decide what the matched apps must be: the intent is on,
// something could be verified and no verification runs anyway, and either
// nothing verified the IPv4 exit since the tunnel's last change or it looks
// down for another reason than an IPv6 bypass (the IPv6 feed reads that
// side itself).
bool recheck_wanted(const GuardView& view);
// The off period's latches and choice are re-armed: the proxy counts as on.
bool rearm_due(bool intent_off, DisplayState display);

}  // namespace qw
