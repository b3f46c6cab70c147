#include "tray/guard/auto_enable_win.hpp"

#include "core/domain/probe_win.hpp"
#include "core/domain/settings_win.hpp"
#include "core/domain/state_files_win.hpp"
#include "tray/apps/frozen_set_win.hpp"
#include "tray/base/tray_log_win.hpp"
#include "tray/base/worker_win.hpp"
#include "tray/defaults/network_defaults_win.hpp"
#include "tray/guard/auto_enable.hpp"
#include "tray/guard/guard_pass.hpp"
#include "tray/health/verify_exit.hpp"
#include "tray/tunnel/tunnel_control_win.hpp"

namespace qw {
namespace {

// Ends the worker on every path, an exception included: what is frozen
// stays frozen (the safe side), the icon is refreshed and action_busy is
// released.
class WorkerEnd {
 public:
  explicit WorkerEnd(const Tray& tray) : tray_(tray) {}
  WorkerEnd(const WorkerEnd&) = delete;
  WorkerEnd& operator=(const WorkerEnd&) = delete;
  ~WorkerEnd() {
    tray_.state.auto_enable_verifying.store(false);
    post_tray_refresh(tray_.window);
    tray_.state.action_busy.store(false);
  }

 private:
  const Tray& tray_;
};

VerifySeams real_time_verification(const TrayState& state) {
  return {
      [] { return static_cast<std::uint64_t>(::GetTickCount64()); },
      [](unsigned ms) { ::Sleep(ms); },
      [](unsigned budget_ms) { return probe_exit_ip_within(budget_ms); },
      [&state] { return ipv6_clean(ipv6_kind(state)); },
  };
}

void suspend_until_verified(const Tray& tray, const std::string& reason) {
  const WorkerEnd end(tray);
  TrayState& state = tray.state;
  tray_log(auto_enabling_line(reason));
  begin_on_request(state.off_request);
  // An ON: what was read before says nothing about the tunnel to come.
  state.reading.mark_tunnel_change();
  write_proxy_state(true);
  check_network_defaults(state);
  start_tunnel();
  if (verify_exit_ip(state.reading, state.pinned_exit_ip.get(), real_time_verification(state))) {
    thaw_when_free(state);
    tray_log(VERIFIED_LINE);
    return;
  }
  // What is held stays frozen: a frozen app cannot leak.
  tray_log(not_verified_line(frozen_count(Hold::UntilVerified)));
}

}  // namespace

std::size_t thaw_when_free(TrayState& state) {
  GuardView view = observe(state, proxy_marked_off(), unix_now(),
                           [](std::string_view key) { return setting_enabled(key); });
  view.tuning = false;
  const ThawedCount thawed = app_fate(view, Hold::None) == Fate::Free ? thaw_all_frozen() : ThawedCount{};
  if (thawed.apps != 0) state.notices.note(NoticeKind::Thawed, static_cast<unsigned>(thawed.apps));
  return thawed.processes;
}

void auto_enable(const Tray& tray, std::string reason) {
  TrayState& state = tray.state;
  if (state.action_busy.exchange(true)) {
    // The latch stays clear: a later pass tries again while the app is seen.
    tray_log(action_busy_line(reason));
    return;
  }
  state.auto_enable_latch.store(true);
  // Verifying from here on, so apps of the next passes stay frozen with the first.
  state.auto_enable_verifying.store(true);
  if (start_worker("auto-enable", [tray, reason] { suspend_until_verified(tray, reason); })) return;
  tray_log("[guard] " + reason + ": the auto-enable could not start \u2014 dropped");
  state.auto_enable_verifying.store(false);
  state.auto_enable_latch.store(false);
  state.action_busy.store(false);
}

}  // namespace qw
