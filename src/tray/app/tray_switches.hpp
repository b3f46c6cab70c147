// The tray controller's command line: which job a start performs, and the
// output of "--state-once".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

enum class TrayCommand {
  Install,    // autostart value QuillonTray
  Uninstall,  // remove it
  Doctor,     // the diagnosis report
  KillList,   // print the matched processes
  KillNow,    // close them at once
  StateOnce,  // one direct probe, after the single-instance check
  Tray,       // the tray itself, after the single-instance check
};

struct SwitchDef {
  const char* text;
  TrayCommand command;
};

// The switches that run before the single-instance check, so they also work
// while a tray runs, in the order that decides between them.
inline constexpr SwitchDef ONE_SHOT_SWITCHES[] = {
    {"--install", TrayCommand::Install},
    {"--uninstall", TrayCommand::Uninstall},
    {"--doctor", TrayCommand::Doctor},
    {"--kill-list", TrayCommand::KillList},
    {"--kill-now", TrayCommand::KillNow},
};
inline constexpr const char* STATE_ONCE_SWITCH = "--state-once";

// The first table switch that equals any argument (the program path
// included, case-sensitive), whatever its position; otherwise StateOnce when
// "--state-once" is given; otherwise Tray.
TrayCommand choose_tray_command(const std::vector<std::string>& args);

std::string state_once_pinned_line(std::string_view pinned);

struct StateOnceReport {
  std::string text;
  int exit_code;
};
// The IPv6 side when the ipv6_check setting is on: its pin (empty: none)
// and the IPv6 exit probed (none: no IPv6 path).
struct StateOnceIpv6 {
  std::string pin;
  std::optional<std::string> probed;
};
// The lines after the probe: UNKNOWN (exit 2) without an answer, else the
// exit IP and ON or OFF (exit 0). An IPv6 answer adds its line; an IPv6
// bypass is OFF, and connectivity, whatever the IPv4 side says.
StateOnceReport state_once_report(std::string_view pinned, const std::optional<std::string>& probed,
                                  const std::optional<StateOnceIpv6>& ipv6 = std::nullopt);

}  // namespace qw
