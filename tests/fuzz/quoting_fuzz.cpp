// Quoting for the C runtime, cmd.exe and PowerShell, and the command lines
// built from them (the tunnel task's, the elevated start of a script), with
// the shell models as oracles: any task name or path comes back out of every
// layer as one unchanged argument. Task names
// come from the environment (QUILLON_WATCH_TASK) as UTF-16, so the input is
// made valid UTF-8 without NUL first. A CR or LF cannot be carried through
// cmd.exe (it ends the command): the builders give none for such a name and
// the cmd layer is checked only without them.
#include <map>
#include <string>
#include <vector>

#include "core/support/quoting.hpp"
#include "core/support/system_programs.hpp"
#include "fuzz_support.hpp"
#include "shell_models.hpp"
#include "tray/base/elevated_launch.hpp"
#include "tray/tunnel/tunnel_control.hpp"

namespace {

using namespace qw::shell_models;
using Env = std::map<std::string, std::string>;
using Argv = std::vector<std::string>;

// The model expands only defined variables, so the strongest environment
// defines every %name% the text itself spells, besides the usual ones. Not
// names that begin with a caret: the escape puts one after every %, so it
// holds exactly while no such variable exists, and Windows defines none (a
// caller that could define one controls the environment already).
Env environment_for(const std::string& text) {
  Env env = {{"PATH", "C:\\Windows"}, {"TEMP", "C:\\Temp"}, {"A", "expanded"}};
  for (std::size_t open = text.find('%'); open != std::string::npos;) {
    const std::size_t close = text.find('%', open + 1);
    if (close == std::string::npos) break;
    const std::string name = text.substr(open + 1, close - open - 1);
    if (!name.empty() && name[0] != '^') env[name.substr(0, name.find(':'))] = "expanded";
    open = close;
  }
  return env;
}

// What cmd.exe runs for "cmd.exe /c ...": exactly the wanted commands'
// argument lists, with no redirection.
void check_cmd_line(const std::string& line, const Env& env, const std::vector<Argv>& want) {
  const std::string prefix = "cmd.exe /c ";
  QW_FUZZ_CHECK(line.compare(0, prefix.size(), prefix) == 0);
  const CmdResult run = cmd_run(line.substr(prefix.size()), env);
  QW_FUZZ_CHECK(!run.redirected && run.commands.size() == want.size());
  for (std::size_t i = 0; i < want.size(); ++i) QW_FUZZ_CHECK(crt_split(run.commands[i]) == want[i]);
}

// The elevated form: powershell.exe's argv, the Start-Process items, then
// cmd.exe on the joined items.
void check_elevated_line(const std::string& line, const Env& env, const std::vector<Argv>& want) {
  const Argv argv = crt_split(line);
  QW_FUZZ_CHECK(argv.size() == 4 && argv[0] == "powershell" && argv[1] == "-NoProfile" &&
                argv[2] == "-Command");
  const std::string head = "Start-Process -Verb RunAs -FilePath 'cmd.exe' -ArgumentList ";
  QW_FUZZ_CHECK(argv[3].compare(0, head.size(), head) == 0);
  const Argv items = ps_single_quoted_items(argv[3], head.size());
  QW_FUZZ_CHECK(items.size() == 2 && items[0] == "/c");
  check_cmd_line("cmd.exe /c " + items[1], env, want);
}

// The consent prompt for a script: powershell.exe's argv, then the one
// single-quoted -FilePath string, which must be the path unchanged.
void check_elevated_file_line(const std::string& line, const std::string& file, bool wait) {
  const Argv argv = crt_split(line);
  QW_FUZZ_CHECK(argv.size() == 4 && argv[0] == "powershell" && argv[1] == "-NoProfile" &&
                argv[2] == "-Command");
  const std::string head =
      std::string("Start-Process -Verb RunAs ") + (wait ? "-Wait " : "") + "-FilePath ";
  QW_FUZZ_CHECK(argv[3].compare(0, head.size(), head) == 0);
  QW_FUZZ_CHECK(ps_single_quoted_items(argv[3], head.size()) == Argv{file});
}

void check_runs_system_program(const std::string& line, const char* file) {
  const auto program = qw::find_system_program(qw::command_line_program(line));
  QW_FUZZ_CHECK(program && std::string(program->file) == file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name = qw::fuzz::as_windows_text(qw::fuzz::as_text(data, size));
  const bool line_break = name.find_first_of("\r\n") != std::string::npos;
  const Env env = environment_for(name);

  for (const std::string& quoted : {qw::quote_crt_argument(name), qw::quote_crt_argument_always(name)}) {
    QW_FUZZ_CHECK(crt_split(quoted) == Argv{name});
    QW_FUZZ_CHECK(crt_split("a " + quoted + " b\\") == (Argv{"a", name, "b\\"}));
  }
  if (!name.empty() && name.find_first_of(" \t\n\v\"") == std::string::npos) {
    QW_FUZZ_CHECK(qw::quote_crt_argument(name) == name);
  }
  if (!line_break) {
    const CmdResult run = cmd_run(qw::escape_for_cmd(name), env);
    QW_FUZZ_CHECK(!run.redirected && run.commands == std::vector<std::string>{name});
  }
  QW_FUZZ_CHECK(ps_single_quoted_items("'" + qw::escape_for_ps_single_quotes(name) + "'", 0) == Argv{name});
  QW_FUZZ_CHECK(ps_single_quoted_items("'/c','" + qw::escape_for_ps_single_quotes(name) + "'", 0) ==
                (Argv{"/c", name}));

  // The same text as a script's path (a path never holds a line break, but
  // nothing here depends on that).
  for (const bool wait : {true, false}) {
    const std::string line = qw::run_elevated_command_line(name, wait);
    check_elevated_file_line(line, name, wait);
    check_runs_system_program(line, "powershell.exe");
  }

  const auto start = qw::start_command_line(name);
  const auto end = qw::end_command_line(name);
  const auto start_up = qw::start_elevated_command_line(name);
  const auto stop_up = qw::stop_elevated_command_line(name);
  QW_FUZZ_CHECK(qw::task_name_for_cmd(name).has_value() == !line_break);
  if (line_break) {
    QW_FUZZ_CHECK(!start && !end && !start_up && !stop_up);
    return 0;
  }
  QW_FUZZ_CHECK(start && end && start_up && stop_up);
  const Argv run = {"schtasks", "/Run", "/TN", name};
  const Argv stop = {"schtasks", "/End", "/TN", name};
  const Argv kill = {"taskkill", "/F", "/IM", "sing-box.exe"};
  check_cmd_line(*start, env, {run});
  check_cmd_line(*end, env, {stop});
  check_elevated_line(*start_up, env, {run});
  check_elevated_line(*stop_up, env, {stop, kill});
  check_runs_system_program(*start, "cmd.exe");
  check_runs_system_program(*end, "cmd.exe");
  check_runs_system_program(*start_up, "powershell.exe");
  check_runs_system_program(*stop_up, "powershell.exe");
  return 0;
}
