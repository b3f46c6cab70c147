// vidiz-ovuv.exe: one-shot switches, or the tray controller itself.
#include <windows.h>

#include "core/domain/autostart_win.hpp"
#include "core/domain/probe_pair_win.hpp"
#include "core/domain/probe_win.hpp"
#include "core/domain/settings_win.hpp"
#include "core/domain/single_instance_win.hpp"
#include "core/domain/state_files_win.hpp"
#include "core/domain/suite_names.hpp"
#include "core/support/child_process_win.hpp"
#include "core/support/command_line_win.hpp"
#include "core/support/console_win.hpp"
#include "core/support/message_loop_win.hpp"
#include "core/support/named_lock_win.hpp"
#include "tray/app/tray_switches.hpp"
#include "tray/app/tray_window_win.hpp"
#include "tray/apps/frozen_set_win.hpp"
#include "tray/apps/kill_modes_win.hpp"
#include "tray/apps/matched_apps_win.hpp"
#include "tray/base/fatal_hook_win.hpp"
#include "tray/base/tray_constants.hpp"
#include "tray/base/tray_log_win.hpp"
#include "tray/base/tray_state_win.hpp"
#include "tray/base/worker_win.hpp"
#include "tray/doctor/doctor_win.hpp"
#include "tray/guard/guard_pass_win.hpp"
#include "tray/health/exit_ip_check_win.hpp"
#include "tray/health/route_watch_win.hpp"
#include "tray/health/sing_box_watch_win.hpp"
#include "tray/icon/tray_icon_win.hpp"

namespace qw {
namespace {

int run_state_once(const TrayState& state) {
  const std::string pinned = state.pinned_exit_ip.get();
  console_print(state_once_pinned_line(pinned));
  const bool ipv6_check = setting_enabled("ipv6_check");
  ExitPair exits = probe_exit_pair(ipv6_check);
  std::optional<StateOnceIpv6> ipv6;
  if (ipv6_check) ipv6 = StateOnceIpv6{state.pinned_exit_ipv6.get(), std::move(exits.ipv6)};
  const StateOnceReport report = state_once_report(pinned, exits.ipv4, ipv6);
  console_print(report.text);
  return report.exit_code;
}

// The four endless workers, in this order.
void start_workers(const Tray& tray) {
  start_worker("sing-box watcher", [tray] { sing_box_watcher_main(tray); });
  start_worker("route watcher", [tray] { route_watcher_main(tray); });
  start_worker("exit-IP checker", [tray] { exit_ip_checker_main(tray); });
  start_worker("guard", [tray] { guard_main(tray); });
}

int run_tray(HINSTANCE instance, TrayState& state) {
  install_fatal_hook();
  // Lives as long as the process: the window and every worker refer to it.
  TrayShellObjects& shell = *new TrayShellObjects;
  shell.taskbar_created_msg = ::RegisterWindowMessageW(L"TaskbarCreated");
  // Like the shared records; the window procedure holds it from the
  // window's first message on.
  Tray& tray = *new Tray{state, shell, nullptr};
  const HWND window = create_tray_window(instance, tray);
  if (window == nullptr) return 1;
  // Run elevated, the window would not get the shell's broadcast from the
  // unelevated Explorer without this.
  ::ChangeWindowMessageFilterEx(window, shell.taskbar_created_msg, MSGFLT_ALLOW, nullptr);
  prepare_tray_icon(tray);
  ::SetTimer(window, WATCHDOG_TIMER_ID, WATCHDOG_PERIOD_MS, nullptr);
  ::SetTimer(window, SECOND_TIMER_ID, SECOND_TIMER_PERIOD_MS, nullptr);
  tray_log("vidiz-ovuv started");
  // Before the guard's first pass, so what an earlier run left frozen is
  // held, not taken for new apps.
  take_back_frozen_processes();
  start_workers(tray);
  refresh_tray_icon(tray);
  // The workers are never joined and may be mid-cycle: end the process here,
  // before static destructors could tear their shared records down under them.
  const int code = run_message_loop();
  flush_tray_log();
  ::ExitProcess(static_cast<UINT>(code));
}

// The doctor sits beside the guard and cannot look at the apps itself.
std::vector<std::string> elevated_app_names() {
  std::vector<std::string> names;
  for (const MatchedTarget& target : out_of_reach_targets()) {
    names.push_back(target.image + " pid " + std::to_string(target.pid));
  }
  return names;
}

int run(HINSTANCE instance) {
  // Every mode of the tray logs; a lock it goes on without is said there.
  set_lock_reporter([](std::string_view line) { tray_log("[tray] " + std::string(line)); });
  const std::vector<std::string> args = process_arguments();
  const TrayCommand command = choose_tray_command(args);
  switch (command) {
    case TrayCommand::Install:
      install_autostart(TRAY_AUTOSTART_VALUE);
      return 0;
    case TrayCommand::Uninstall:
      remove_autostart(TRAY_AUTOSTART_VALUE);
      return 0;
    case TrayCommand::Doctor:
      return run_doctor(elevated_app_names());
    case TrayCommand::KillList:
      return run_kill_list();
    case TrayCommand::KillNow:
      return run_kill_now();
    case TrayCommand::StateOnce:
    case TrayCommand::Tray:
      break;
  }
  if (!acquire_single_instance(TRAY_MUTEX_NAME)) {
    console_print("vidiz-ovuv is already running\n");
    return 0;
  }
  // Lives as long as the process, like the shell objects.
  TrayState& state = *new TrayState;
  state.pinned_exit_ip.set(read_pinned_ip().value_or(std::string()));
  state.pinned_exit_ipv6.set(read_pinned_ipv6().value_or(std::string()));
  // An OFF from before this start stays in force, as one made now would.
  if (proxy_marked_off()) begin_off_request(state.off_request);
  if (command == TrayCommand::StateOnce) return run_state_once(state);
  return run_tray(instance, state);
}

}  // namespace
}  // namespace qw

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  qw::restrict_dll_search();
  try {
    return qw::run(instance);
  } catch (...) {
    // The last resort speaks, so that a failure is never a silent exit 1.
    qw::log_current_exception_as_panic("start-up");
    qw::write_stderr("vidiz-ovuv: start-up failed (see PANIC in vidiz-ovuv.log)\n");
    return 1;
  }
}
