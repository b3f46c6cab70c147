// quillon-watch.exe: command line, single instance, pinned IP, then the
// hidden banner window with its poll loop until the user quits.
#include <windows.h>

#include "core/domain/autostart_win.hpp"
#include "core/domain/single_instance_win.hpp"
#include "core/domain/state_files_win.hpp"
#include "core/domain/suite_names.hpp"
#include "core/support/child_process_win.hpp"
#include "core/support/command_line_win.hpp"
#include "core/support/console_win.hpp"
#include "core/support/file_io.hpp"
#include "core/support/message_loop_win.hpp"
#include "core/support/named_lock_win.hpp"
#include "watcher/banner_window.hpp"
#include "watcher/banner_window_win.hpp"
#include "watcher/check_once_win.hpp"
#include "watcher/poll_cycle_win.hpp"
#include "watcher/watcher_constants.hpp"
#include "watcher/watcher_options.hpp"
#include "watcher/watcher_shared.hpp"

namespace qw {
namespace {

void establish_pinned_ip(const std::vector<std::string>& args, WatcherShared& shared) {
  PinnedIpOutcome outcome = resolve_pinned_ip(
      args, [] { return read_hand_written_file(pinned_ip_path(), HAND_WRITTEN_FILE_CAP); },
      [] { return path_to_utf8(pinned_ip_path()); });
  if (!outcome.stderr_text.empty()) write_stderr(outcome.stderr_text);
  set_pinned_ip(shared, std::move(outcome.pinned));
  set_pinned_ipv6(shared, read_pinned_ipv6().value_or(std::string()));
  if (outcome.config_error) {
    set_banner_text(shared, std::move(*outcome.config_error));
    set_banner_state(shared, BannerState::ConfigError);
  }
}

// Window thread from here on. The poll thread is never joined and may be in
// the middle of a cycle, so the process ends without running static
// destructors under it.
[[noreturn]] void run_banner(HINSTANCE instance, WatcherMode mode, WatcherShared& shared) {
  shared.start_quiet_until = start_quiet_deadline(unix_now());
  if (!register_banner_class(instance)) {
    write_stderr("RegisterClassExW failed\n");
    ::ExitProcess(1);
  }
  const HWND window = create_banner_window(instance, shared);
  if (window == nullptr) {
    write_stderr("CreateWindowExW failed\n");
    ::ExitProcess(1);
  }
  ::SetTimer(window, TOPMOST_TIMER_ID, TOPMOST_TIMER_MS, nullptr);
  if (mode == WatcherMode::TestBanner) {
    set_banner_text(shared, test_banner_text());
    set_banner_state(shared, BannerState::Leak);
    show_banner(window);
  } else if (banner_state_of(shared) == BannerState::ConfigError) {
    show_banner(window);
  } else if (!start_poll_thread(window, shared)) {
    write_stderr("poll thread could not be started\n");
    ::ExitProcess(1);
  }
  ::ExitProcess(static_cast<UINT>(run_message_loop()));
}

int run_watcher(HINSTANCE instance) {
  // The watcher keeps no log: a lock it goes on without is said where its
  // PANIC goes.
  set_lock_reporter(
      [](std::string_view line) { write_stderr("quillon-watch: " + std::string(line) + "\n"); });
  const std::vector<std::string> args = process_arguments();
  const WatcherMode mode = choose_mode(args);
  if (mode == WatcherMode::Install) {
    install_autostart(WATCHER_AUTOSTART_VALUE);
    return 0;
  }
  if (mode == WatcherMode::Uninstall) {
    remove_autostart(WATCHER_AUTOSTART_VALUE);
    return 0;
  }
  if (!acquire_single_instance(WATCHER_MUTEX)) {
    console_print("quillon-watch is already running\n");
    return 0;
  }
  // Lives as long as the process: the window and the poll thread hold it.
  WatcherShared& shared = *new WatcherShared;
  establish_pinned_ip(args, shared);
  if (mode == WatcherMode::CheckOnce) return run_check_once(shared);
  run_banner(instance, mode, shared);
}

}  // namespace
}  // namespace qw

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  qw::restrict_dll_search();
  try {
    return qw::run_watcher(instance);
  } catch (...) {
    // The last resort speaks, so that a failure is never a silent exit 1.
    qw::write_stderr("quillon-watch: start-up failed (out of memory?)\n");
    return 1;
  }
}
