#include "tray/guard/guard_pass.hpp"

#include "core/settings.hpp"
#include "tray/guard/guard_constants.hpp"

namespace qw {
namespace {

void reset(TrayState& state, GuardThreadState& own, const GuardSeams& seams) {
  state.auto_enable_latch.store(false);
  own.dns_seen_names.clear();
  state.keep_closed_choice.store(KeepClosedChoice::KeepClosed);
  state.asked_latch.store(false);
  seams.delete_pid_file();
  seams.end_freeze_session();
}

// The intent is on but the display shows Off: act only on a real leak.
bool recheck_finds_leak(TrayState& state, const GuardSeams& seams) {
  const std::int64_t now = seams.now();
  if (!recheck_due(now, state.last_guard_recheck.load())) return false;
  state.last_guard_recheck.store(now);
  const std::string expected = state.pinned_exit_ip.get();
  switch (judge_recheck(expected, seams.probe())) {
    case RecheckVerdict::NoConnectivity:
      seams.log("[guard] re-check got no connectivity \u2014 no leak possible, not killing");
      state.display_state.store(DisplayState::Unverified);
      return false;
    case RecheckVerdict::FalseOff:
      seams.log("[guard] false OFF \u2014 tunnel verified up, not killing");
      if (state.sing_box_state.load() != SingBoxState::NotRunning) {
        state.display_state.store(DisplayState::On);
      }
      return false;
    case RecheckVerdict::Leak:
      break;
  }
  return true;
}

void act(const PassPlan& plan, std::vector<std::uint32_t> detected, TrayState& state,
         const GuardSeams& seams) {
  if (plan.close_now) {
    const unsigned n = seams.fast_kill();
    if (n != 0) seams.log("[guard] proxy off \u2014 closed " + std::to_string(n) + " matched process(es)");
    // Asked also when nothing was ended: the apps were detected.
    if (!state.asked_latch.exchange(true)) seams.ask_keep_closed();
  } else if (plan.auto_action == AutoAction::Start) {
    seams.start_auto_enable(std::move(detected));
  } else if (plan.auto_action == AutoAction::Join) {
    seams.join_auto_enable(std::move(detected));
  }
}

}  // namespace

std::string guard_start_message() {
  return std::string("[guard] watching for Claude processes + ") + WATCHED_DOMAIN_1 + "/" +
         WATCHED_DOMAIN_2 + " DNS lookups";
}

bool is_reset_pass(bool marked_off, DisplayState display) {
  return !marked_off && display != DisplayState::Off;
}

PassPlan plan_pass(bool close_while_off, bool auto_enable_on, KeepClosedChoice choice,
                   bool auto_enable_latch, FreezePhase phase) {
  PassPlan plan;
  plan.close_now = close_while_off && choice == KeepClosedChoice::KeepClosed;
  if (plan.close_now || !auto_enable_on) return plan;
  if (phase == FreezePhase::Verifying) {
    plan.auto_action = AutoAction::Join;
  } else if (!auto_enable_latch) {
    plan.auto_action = AutoAction::Start;
  } else if (phase == FreezePhase::Failed) {
    plan.auto_action = AutoAction::Join;
  }
  return plan;
}

RecheckVerdict judge_recheck(std::string_view expected, const std::optional<std::string>& ip) {
  if (!ip) return RecheckVerdict::NoConnectivity;
  if (expected.empty() || *ip == expected) return RecheckVerdict::FalseOff;
  return RecheckVerdict::Leak;
}

bool recheck_due(std::int64_t now, std::int64_t last) { return now - last >= RECHECK_SPACING_SECS; }

void run_guard_pass(TrayState& state, GuardThreadState& own, const GuardSeams& seams) {
  ++own.passes;
  if (is_reset_pass(seams.marked_off(), state.display_state.load())) {
    reset(state, own, seams);
    return;
  }
  if (own.passes % PID_FILE_REFRESH_PASSES == 0) seams.refresh_pid_file();
  const PassPlan plan =
      plan_pass(seams.setting("close_while_off"), seams.setting("auto_enable"),
                state.keep_closed_choice.load(), state.auto_enable_latch.load(),
                seams.freeze_phase());
  std::vector<std::uint32_t> detected;
  if (plan.detect()) detected = seams.detect();
  // Apps the auto-enable already holds frozen need nothing more, not even
  // a re-check probe; closing enumerates everything afresh anyway.
  if (!plan.close_now && !detected.empty()) detected = seams.not_frozen(std::move(detected));
  if (!detected.empty() && (seams.marked_off() || recheck_finds_leak(state, seams))) {
    act(plan, std::move(detected), state, seams);
  }
  seams.scan_dns(own.dns_seen_names);
}

}  // namespace qw
