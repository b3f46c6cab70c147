#include "tray/guard/recheck_win.hpp"

#include "core/domain/probe_win.hpp"
#include "tray/base/scoped_flag.hpp"
#include "tray/base/tray_log_win.hpp"
#include "tray/base/worker_win.hpp"
#include "tray/guard/recheck.hpp"

namespace qw {

bool start_guard_recheck(const Tray& tray) {
  TrayState& state = tray.state;
  return start_worker("guard re-check", [&state] {
    // Won by the guard's exchange; the next re-check is free on every path
    // out of this one.
    const ScopedFlag in_flight(state.recheck_in_flight, /*set_now=*/false);
    const ProbeStart start = state.reading.begin_probe(::GetTickCount64());
    record_recheck(state, start, probe_exit_ip(), [](std::string_view m) { tray_log(m); });
  });
}

}  // namespace qw
