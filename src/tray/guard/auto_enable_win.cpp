#include "tray/guard/auto_enable_win.hpp"

#include "core/probe.hpp"
#include "core/state_files.hpp"
#include "tray/defaults/network_defaults_win.hpp"
#include "tray/guard/auto_enable.hpp"
#include "tray/guard/freeze_session_win.hpp"
#include "tray/guard/guard_constants.hpp"
#include "tray/shell/fatal_hook_win.hpp"
#include "tray/shell/tray_log_win.hpp"
#include "tray/tunnel/tunnel_control_win.hpp"

namespace qw {
namespace {

// Ends the worker on every path, an exception included: what is still held
// stays frozen (the safe side), the icon is refreshed and action_busy is
// released.
class WorkerEnd {
 public:
  explicit WorkerEnd(const Tray& tray) : tray_(tray) {}
  WorkerEnd(const WorkerEnd&) = delete;
  WorkerEnd& operator=(const WorkerEnd&) = delete;
  ~WorkerEnd() {
    try {
      if (!finished_) finish_freeze_session(freeze_session(), false);
    } catch (...) {
    }
    post_tray_refresh(tray_.window);
    tray_.state.action_busy.store(false);
  }
  void finished() { finished_ = true; }

 private:
  const Tray& tray_;
  bool finished_ = false;
};

void suspend_until_verified(const Tray& tray, const std::vector<std::uint32_t>& ids,
                            const std::string& reason) {
  WorkerEnd end(tray);
  TrayState& state = tray.state;
  FreezeSession& session = freeze_session();
  tray_log(auto_enabling_line(reason));
  freeze_into_session(session, ids);
  begin_on_request(state.off_request);
  write_proxy_state(true);
  check_network_defaults(state);
  start_tunnel();
  const std::string expected = state.pinned_exit_ip.get();
  for (int attempt = 0; attempt < VERIFY_ATTEMPTS; ++attempt) {
    ::Sleep(VERIFY_PAUSE_MS);
    if (exit_ip_verified(expected, probe_exit_ip())) {
      finish_freeze_session(session, true);
      end.finished();
      tray_log(VERIFIED_LINE);
      return;
    }
  }
  // Closing the handles later leaves the processes frozen: a frozen app
  // cannot leak.
  const std::size_t held = finish_freeze_session(session, false);
  end.finished();
  tray_log(not_verified_line(held));
}

}  // namespace

void auto_enable(const Tray& tray, std::vector<std::uint32_t> ids, std::string reason) {
  TrayState& state = tray.state;
  if (state.action_busy.exchange(true)) {
    // The latch stays clear: a later pass tries again while the app is seen.
    tray_log(action_busy_line(reason));
    return;
  }
  state.auto_enable_latch.store(true);
  FreezeSession& session = freeze_session();
  // Verifying from here on, so apps of the next passes join this one.
  const FreezePhase previous = begin_freeze_session(session);
  const bool started = start_worker("auto-enable", [tray, ids, reason] {
    suspend_until_verified(tray, ids, reason);
  });
  if (started) return;
  tray_log("[guard] " + reason + ": the auto-enable could not start \u2014 dropped");
  cancel_freeze_session(session, previous);
  state.auto_enable_latch.store(false);
  state.action_busy.store(false);
}

}  // namespace qw
