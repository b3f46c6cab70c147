#include "tray/guard/recheck_win.hpp"

#include "core/probe.hpp"
#include "tray/guard/recheck.hpp"
#include "tray/shell/fatal_hook_win.hpp"
#include "tray/shell/tray_log_win.hpp"

namespace qw {
namespace {

// Frees the next re-check on every path out of this one.
class InFlight {
 public:
  explicit InFlight(std::atomic<bool>& flag) : flag_(flag) {}
  ~InFlight() { flag_.store(false); }
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;

 private:
  std::atomic<bool>& flag_;
};

}  // namespace

bool start_guard_recheck(const Tray& tray) {
  TrayState& state = tray.state;
  return start_worker("guard re-check", [&state] {
    const InFlight in_flight(state.recheck_in_flight);
    const std::uint64_t epoch = state.reading.epoch();
    record_recheck(state, epoch, probe_exit_ip(), [](std::string_view m) { tray_log(m); });
  });
}

}  // namespace qw
