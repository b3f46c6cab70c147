#include "tray/app/tray_switches.hpp"

#include "core/domain/ipv6_exit.hpp"

namespace qw {
namespace {

bool has_arg(const std::vector<std::string>& args, std::string_view wanted) {
  for (const std::string& arg : args) {
    if (arg == wanted) return true;
  }
  return false;
}

}  // namespace

TrayCommand choose_tray_command(const std::vector<std::string>& args) {
  // Table order decides, not argument order: "--kill-now --install" gives Install.
  for (const SwitchDef& def : ONE_SHOT_SWITCHES) {
    if (has_arg(args, def.text)) return def.command;
  }
  return has_arg(args, STATE_ONCE_SWITCH) ? TrayCommand::StateOnce : TrayCommand::Tray;
}

std::string state_once_pinned_line(std::string_view pinned) {
  return "expected: " + std::string(pinned.empty() ? "<none>" : pinned) + "\n";
}

StateOnceReport state_once_report(std::string_view pinned, const std::optional<std::string>& probed,
                                  const std::optional<StateOnceIpv6>& ipv6) {
  std::string ipv6_line;
  bool bypass = false;
  if (ipv6 && ipv6->probed) {
    bypass = ipv6_verdict(ipv6->pin, ipv6->probed) == Ipv6Verdict::Bypass;
    ipv6_line = "IPv6    : " + *ipv6->probed + (bypass ? " (BYPASS)\n" : " (pinned)\n");
  }
  if (!probed) {
    if (bypass) return {ipv6_line + "state   : OFF\n", 0};
    return {"state   : UNKNOWN (no connectivity)\n", 2};
  }
  const bool on = !pinned.empty() && *probed == pinned && !bypass;
  return {"exit IP : " + *probed + "\n" + ipv6_line + "state   : " + (on ? "ON" : "OFF") + "\n", 0};
}

}  // namespace qw
