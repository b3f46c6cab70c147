#include "core/probe.hpp"
#include "core/state_files.hpp"
#include "core/win/handles.hpp"
#include "tray/exit_ip_check.hpp"
#include "tray/win/health_threads.hpp"
#include "tray/win/tray_shell_objects.hpp"

namespace qw {

void exit_ip_checker_main(HWND window) {
  // Auto-reset: a wake that arrives mid-cycle stays set and ends the next
  // wait at once; more wakes than one are not counted.
  win::ScopedHandle wake(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
  tray_shell().checker_wake.store(wake.get());
  const CheckerSeams seams{
      [] { return unix_now(); },
      [](std::uint64_t max_age) { return cached_exit_ip(max_age); },
      [] { write_proxy_state(true); },
      [window] { post_tray_refresh(window); },
  };
  for (;;) {
    const unsigned wait_ms = run_checker_cycle(tray_state(), seams);
    if (wake) {
      ::WaitForSingleObject(wake.get(), wait_ms);
    } else {
      ::Sleep(wait_ms);
    }
  }
}

}  // namespace qw
