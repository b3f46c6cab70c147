#include "tray/guard/guard_decision.hpp"

namespace qw {
namespace {

bool keep_closed(const GuardView& view) {
  return view.close_while_off && view.choice == KeepClosedChoice::KeepClosed;
}

// What an app that leaks, or may leak, must be: closed when the user keeps
// them closed, otherwise frozen for the auto-enable.
Fate leak_fate(const GuardView& view) {
  return keep_closed(view) ? Fate::Close : Fate::FreezeUntilVerified;
}

}  // namespace

bool guard_acts(const GuardView& view) { return keep_closed(view) || view.auto_enable; }

bool closing_chosen(const GuardView& view) { return keep_closed(view); }

bool exit_verified(const GuardView& view) {
  return !view.intent_off && view.reading == ReadingKind::Pinned;
}

bool verified_on(const GuardView& view) { return exit_verified(view) && ipv6_clean(view.ipv6); }

namespace {

// What the IPv4 reading alone makes of an app.
Fate exit_fate(const GuardView& view, Hold hold) {
  if (hold == Hold::UntilVerified && view.tuning) return Fate::FreezeUntilVerified;
  if (exit_verified(view)) return Fate::Free;
  if (hold == Hold::UntilVerified) return Fate::FreezeUntilVerified;
  if (!guard_acts(view)) return Fate::Free;
  if (view.intent_off) return leak_fate(view);
  // Nothing pinned, nothing can be verified: only an OFF closes.
  if (!view.pinned) return Fate::Free;
  // Frozen as the auto-enable does, until the ON verifies.
  if (view.verifying) return Fate::FreezeUntilVerified;
  switch (view.reading) {
    case ReadingKind::None:
    case ReadingKind::NoConnectivity:
      // No answer proves nothing: a blocked port 80, a filter on the echo
      // hosts or a captive portal read so while the app's own connections
      // go out. Held until a probe answers the pinned IP.
      return Fate::Freeze;
    case ReadingKind::Other:
      return leak_fate(view);
    case ReadingKind::Pinned:
      break;
  }
  return Fate::Free;
}

// What the IPv6 reading makes of an app that the IPv4 one leaves free: an
// IPv6 bypass is a leak as a raw IPv4 exit is, and a side not read since
// the last tunnel change holds the app frozen until it is.
Fate ipv6_fate(const GuardView& view, Hold hold) {
  if (ipv6_clean(view.ipv6)) return Fate::Free;
  if (hold == Hold::UntilVerified) return Fate::FreezeUntilVerified;
  if (!guard_acts(view) || view.intent_off || !view.pinned) return Fate::Free;
  return view.ipv6 == Ipv6Kind::Bypass ? leak_fate(view) : Fate::Freeze;
}

}  // namespace

Fate app_fate(const GuardView& view, Hold hold) {
  const Fate fate = exit_fate(view, hold);
  // An IPv6 bypass is a leak even while the IPv4 side is only unproven (no
  // answer over IPv4 does not stop traffic over IPv6).
  if (fate != Fate::Free && fate != Fate::Freeze) return fate;
  const Fate ipv6 = ipv6_fate(view, hold);
  return ipv6 == Fate::Free ? fate : ipv6;
}

bool auto_enable_wanted(const GuardView& view) {
  if (verified_on(view) || keep_closed(view) || !view.auto_enable) return false;
  if (view.intent_off) return true;
  return view.pinned && !view.verifying && view.reading == ReadingKind::Other;
}

bool recheck_wanted(const GuardView& view) {
  return !view.intent_off && view.pinned && guard_acts(view) && !view.verifying &&
         (!exit_verified(view) || (view.display_off && view.ipv6 != Ipv6Kind::Bypass));
}

bool rearm_due(bool intent_off, DisplayState display) {
  return !intent_off && display != DisplayState::Off;
}

}  // namespace qw
