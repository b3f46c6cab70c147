#include "tray/tunnel/tunnel_control.hpp"

#include "core/support/quoting.hpp"

namespace qw {
namespace {

std::string elevated_line(const std::string& cmd_text) {
  // Quoting goes from the inside out: first the cmd text for the single-quoted string, then the
  // whole script for powershell's argument.
  const std::string script = "Start-Process -Verb RunAs -FilePath 'cmd.exe' -ArgumentList '/c','" +
                             escape_for_ps_single_quotes(cmd_text) + "'";
  return "powershell -NoProfile -Command " + quote_crt_argument_always(script);
}

}  // namespace

std::optional<std::string> task_name_for_cmd(std::string_view task) {
  if (task.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
  // The order matters: the quotes added for schtasks must themselves get carets, so the quotes
  // around a name with a blank reach cmd as ^".
  return escape_for_cmd(quote_crt_argument(task));
}

std::optional<std::string> start_command_line(std::string_view task) {
  const auto name = task_name_for_cmd(task);
  if (!name) return std::nullopt;
  return "cmd.exe /c schtasks /Run /TN " + *name;
}

std::optional<std::string> start_elevated_command_line(std::string_view task) {
  const auto name = task_name_for_cmd(task);
  if (!name) return std::nullopt;
  return elevated_line("schtasks /Run /TN " + *name);
}

std::optional<std::string> end_command_line(std::string_view task) {
  const auto name = task_name_for_cmd(task);
  if (!name) return std::nullopt;
  return "cmd.exe /c schtasks /End /TN " + *name;
}

std::string kill_sing_box_command_line() { return "cmd.exe /c taskkill /F /IM sing-box.exe"; }

std::optional<std::string> stop_elevated_command_line(std::string_view task) {
  const auto name = task_name_for_cmd(task);
  if (!name) return std::nullopt;
  // This & stays unescaped so that cmd runs taskkill after schtasks whatever its result, both
  // under one elevation.
  return elevated_line("schtasks /End /TN " + *name + " & taskkill /F /IM sing-box.exe");
}

}  // namespace qw
