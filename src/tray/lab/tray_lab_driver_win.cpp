// Lab-only console program: calls the tray's tunnel control directly.
//   tray-lab-driver start
//   tray-lab-driver stop
//   tray-lab-driver run <timeout_ms> <command line>   prints "rc={signed rc}"
#include <windows.h>

#include <cstdint>
#include <string>

#include "core/command_line.hpp"
#include "core/console.hpp"
#include "tray/win/run_hidden.hpp"
#include "tray/win/tunnel_control.hpp"

int wmain() {
  const std::vector<std::string> args = qw::process_arguments();
  if (args.size() == 2 && args[1] == "start") {
    qw::start_tunnel();
    return 0;
  }
  if (args.size() == 2 && args[1] == "stop") {
    qw::stop_tunnel();
    return 0;
  }
  if (args.size() == 4 && args[1] == "run") {
    const std::uint32_t rc = qw::run_hidden(args[3], static_cast<unsigned>(std::stoul(args[2])));
    qw::write_stdout("rc=" + std::to_string(static_cast<std::int32_t>(rc)) + "\n");
    return 0;
  }
  qw::write_stderr("usage: tray-lab-driver start | stop | run <timeout_ms> <command line>\n");
  return 64;
}
