#include "tray/guard/guard_pass.hpp"

#include "tray/base/tray_state.hpp"
#include "tray/guard/auto_enable.hpp"
#include "tray/guard/dns_watch.hpp"
#include "tray/guard/guard_constants.hpp"

namespace qw {
namespace {

void rearm(TrayState& state, GuardThreadState& own, const GuardView& view,
           const GuardSeams& seams) {
  state.auto_enable_latch.store(false);
  own.dns_seen_names.clear();
  state.keep_closed_choice.store(KeepClosedChoice::KeepClosed);
  state.asked_latch.store(false);
  if (own.pid_file_written && verified_on(view)) {
    seams.delete_pid_file();
    own.pid_file_written = false;
  }
}

// What the pass did, for a notification.
void notice(TrayState& state, NoticeKind kind, std::size_t count) {
  if (count != 0) state.notices.note(kind, static_cast<unsigned>(count));
}

struct PassOutcome {
  bool close_wanted = false;  // some app's fate was Close
  unsigned closed = 0;
  unsigned frozen = 0;  // newly frozen this pass
  unsigned thawed = 0;
  bool frozen_for_auto_enable = false;
  std::size_t thawed_held = 0;  // UntilVerified apps thawed at a verified-on
};

// A freeze that could not be written down is not made (a tray that ended
// would leave the app suspended for good): the app is closed where closing
// is the user's choice, and otherwise runs on as after any failed freeze.
// True when it is held.
bool freeze_app(const GuardView& view, const GuardApp& app, Hold hold, const GuardSeams& seams,
                PassOutcome& outcome) {
  const FreezeResult result = seams.freeze(app, hold);
  if (result != FreezeResult::Unrecorded) return result == FreezeResult::Held;
  if (app.classified && closing_chosen(view) && seams.close(app) && !app.descendant) {
    ++outcome.closed;
  }
  return false;
}

// A notification counts the apps a pass froze anew, not their trees.
void count_frozen(const GuardApp& app, bool held, PassOutcome& outcome) {
  if (held && app.hold == Hold::None && !app.descendant) ++outcome.frozen;
}

PassOutcome act_on_apps(const GuardView& view, const std::vector<GuardApp>& apps,
                        const GuardSeams& seams) {
  PassOutcome outcome;
  for (const GuardApp& app : apps) {
    switch (app_fate(view, app.app_hold.value_or(app.hold))) {
      case Fate::Close:
        // One that may be anybody's node.exe asks nothing yet; the question
        // and the count are about the apps themselves.
        outcome.close_wanted = outcome.close_wanted || (app.classified && !app.descendant);
        if (!app.classified) {
          if (app.hold == Hold::None) freeze_app(view, app, Hold::Reversible, seams, outcome);
        } else if (seams.close(app) && !app.descendant) {
          ++outcome.closed;
        }
        break;
      case Fate::Freeze:
        if (app.hold == Hold::None) {
          count_frozen(app, freeze_app(view, app, Hold::Reversible, seams, outcome), outcome);
        }
        break;
      case Fate::FreezeUntilVerified:
        if (app.hold != Hold::UntilVerified) {
          count_frozen(app, freeze_app(view, app, Hold::UntilVerified, seams, outcome), outcome);
        }
        // Nor does it (or a descendant) switch the proxy on.
        outcome.frozen_for_auto_enable =
            outcome.frozen_for_auto_enable || (app.classified && !app.descendant);
        break;
      case Fate::Free:
        if (app.hold == Hold::None) break;
        if (app.hold == Hold::UntilVerified) ++outcome.thawed_held;
        seams.thaw(app);
        if (!app.descendant) ++outcome.thawed;
        break;
    }
  }
  return outcome;
}

void report(TrayState& state, const GuardView& view, const PassOutcome& outcome,
            const GuardSeams& seams) {
  if (outcome.closed != 0) {
    seams.log("[guard] proxy off \u2014 closed " + std::to_string(outcome.closed) +
              " matched process(es)");
  }
  notice(state, view.intent_off ? NoticeKind::ClosedWhileOff : NoticeKind::ClosedUnverified,
         outcome.closed);
  notice(state, NoticeKind::Frozen, outcome.frozen);
  notice(state, NoticeKind::Thawed, outcome.thawed);
  // Asked also when nothing was ended: the apps were detected.
  if (outcome.close_wanted && !state.asked_latch.exchange(true)) seams.ask_keep_closed();
  if (outcome.thawed_held != 0) seams.log(VERIFIED_LINE);
  if (outcome.frozen_for_auto_enable && auto_enable_wanted(view) &&
      !state.auto_enable_latch.load()) {
    seams.start_auto_enable();
  }
}

void start_recheck(TrayState& state, std::int64_t now, const GuardSeams& seams) {
  if (!recheck_due(now, state.last_guard_recheck.load())) return;
  // The exchange claims the one recheck slot. If the start fails the slot is given back, but the
  // time stays recorded, so the next try still waits out the spacing.
  if (state.recheck_in_flight.exchange(true)) return;
  state.last_guard_recheck.store(now);
  if (!seams.start_recheck()) state.recheck_in_flight.store(false);
}

// A node.exe whose command line cannot be read is left to the background
// process query: at once, and then at most once per 100 passes.
void query_unreadable(GuardThreadState& own, const GuardSeams& seams) {
  // The pass number is at least 1 here, so 0 means no query was made yet. After a query at pass 7
  // the next is due at pass 107.
  const bool due = own.last_query_pass == 0 || own.passes - own.last_query_pass >= PID_FILE_REFRESH_PASSES;
  if (!due || !seams.unreadable_apps()) return;
  seams.refresh_pid_file();
  own.last_query_pass = own.passes;
  own.pid_file_written = true;
}

// An ON request whose minute passed without verification leaves what it
// froze frozen, as a failed auto-enable does, and says so. An IPv6 side not
// read yet is no failure: the apps thaw once it reads clean.
void note_turning_on_end(bool turning_on, const GuardView& view, GuardThreadState& own,
                         const GuardSeams& seams) {
  const bool failed = !exit_verified(view) || view.ipv6 == Ipv6Kind::Bypass;
  if (own.turning_on_seen && !turning_on && failed && seams.held_until_verified() != 0) {
    seams.log(not_verified_line(seams.held_until_verified()));
  }
  own.turning_on_seen = turning_on;
}

// Between a suspend and the wake no reading frees an app: one taken then
// tells of the path before the sleep, not of the one after it.
void hold_through_sleep(const TrayState& state, GuardThreadState& own, GuardView& view) {
  if (!state.asleep.load()) {
    own.asleep_since_pass = 0;
    return;
  }
  if (own.asleep_since_pass == 0) own.asleep_since_pass = own.passes;
  if (own.passes - own.asleep_since_pass < SUSPEND_HOLD_PASSES) view.reading = ReadingKind::None;
}

}  // namespace

std::string guard_start_message() {
  return std::string("[guard] watching for Claude processes + ") + WATCHED_DOMAIN_1 + "/" +
         WATCHED_DOMAIN_2 + " DNS lookups";
}

// With the last recheck at 100, a time of 104 is too early and 105 is due.
bool recheck_due(std::int64_t now, std::int64_t last) { return now - last >= RECHECK_SPACING_SECS; }

GuardView observe(const TrayState& state, bool intent_off, std::int64_t now,
                  const std::function<bool(std::string_view)>& setting) {
  GuardView view;
  const std::string pinned = state.pinned_exit_ip.get();
  view.intent_off = intent_off;
  view.pinned = !pinned.empty();
  view.reading = state.reading.fresh_kind(pinned);
  view.ipv6 = ipv6_kind(state);
  view.verifying = turning_on_window_open(state, now) || state.auto_enable_verifying.load();
  view.tuning = state.tuning_running.load();
  view.display_off = state.display_state.load() == DisplayState::Off;
  view.choice = state.keep_closed_choice.load();
  view.close_while_off = setting("close_while_off");
  view.auto_enable = setting("auto_enable");
  return view;
}

// Verified on, the tunnel looking up: every app is free, so nothing is
// acted on, and the list is read only now and then to keep the trees known;
// what is frozen thaws (unless a tuning run holds it).
void settled_pass(TrayState& state, const GuardView& view, GuardThreadState& own,
                  const GuardSeams& seams) {
  if (!view.tuning) {
    const bool held = seams.held_until_verified() != 0;
    const ThawedCount thawed = seams.thaw_all();
    if (thawed.processes != 0 && held) seams.log(VERIFIED_LINE);
    notice(state, NoticeKind::Thawed, thawed.apps);
  }
  if (own.passes - own.last_tree_pass >= TREE_REFRESH_PASSES) {
    seams.refresh_trees();
    own.last_tree_pass = own.passes;
  }
  seams.forget_processes();
}

void run_guard_pass(TrayState& state, GuardThreadState& own, const GuardSeams& seams) {
  ++own.passes;
  const bool intent_off = seams.marked_off();
  const std::int64_t now = seams.now();
  const bool turning_on = turning_on_window_open(state, now);
  GuardView view = observe(state, intent_off, now, seams.setting);
  hold_through_sleep(state, own, view);
  if (rearm_due(intent_off, state.display_state.load())) {
    rearm(state, own, view, seams);
    view.choice = state.keep_closed_choice.load();
  }
  if (verified_on(view) && !view.display_off) {
    settled_pass(state, view, own, seams);
    own.turning_on_seen = turning_on;
    return;
  }
  const std::vector<GuardApp> apps = seams.matched_apps();
  report(state, view, act_on_apps(view, apps, seams), seams);
  if (!apps.empty() && recheck_wanted(view)) start_recheck(state, now, seams);
  if (guard_acts(view) && !verified_on(view)) query_unreadable(own, seams);
  note_turning_on_end(turning_on, view, own, seams);
  if (intent_off && seams.setting("dns_watch")) seams.scan_dns(own.dns_seen_names);
}

}  // namespace qw
