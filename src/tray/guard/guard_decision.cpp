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

bool verified_on(const GuardView& view) {
  return !view.intent_off && view.reading == ReadingKind::Pinned;
}

Fate app_fate(const GuardView& view, Hold hold) {
  if (hold == Hold::UntilVerified && view.tuning) return Fate::FreezeUntilVerified;
  if (verified_on(view)) return Fate::Free;
  if (hold == Hold::UntilVerified) return Fate::FreezeUntilVerified;
  if (!guard_acts(view)) return Fate::Free;
  if (view.intent_off) return leak_fate(view);
  // Nothing pinned, nothing can be verified: only an OFF closes.
  if (!view.pinned) return Fate::Free;
  // Frozen as the auto-enable does, until the ON verifies.
  if (view.verifying) return Fate::FreezeUntilVerified;
  switch (view.reading) {
    case ReadingKind::None:
      return Fate::Freeze;
    case ReadingKind::NoConnectivity:
      return Fate::Free;  // no leak possible; re-checked at the spacing
    case ReadingKind::Other:
      return leak_fate(view);
    case ReadingKind::Pinned:
      break;
  }
  return Fate::Free;
}

bool auto_enable_wanted(const GuardView& view) {
  if (verified_on(view) || keep_closed(view) || !view.auto_enable) return false;
  if (view.intent_off) return true;
  return view.pinned && !view.verifying && view.reading == ReadingKind::Other;
}

bool recheck_wanted(const GuardView& view) {
  return !view.intent_off && view.pinned && guard_acts(view) && !view.verifying &&
         (!verified_on(view) || view.display_off);
}

bool rearm_due(bool intent_off, DisplayState display) {
  return !intent_off && display != DisplayState::Off;
}

}  // namespace qw
