// Starts the command line held in QW_LAB_COMMAND_LINE exactly as written
// (wine would re-quote its own arguments), waits for it and passes its exit
// code on. The child inherits the standard handles. A code other than 0 is
// also said on standard error ("launch: exit code N"), after the child's own
// output, so that launch.exe never ends silently with an error: a silent
// exit 1 at once is Wine's failure to start it (lab/wine_faults.py).
//
// With QW_LAB_LAUNCH_ON=<file> it first writes <file>.armed and then waits
// until <file> exists (lab.armed): a scenario can so have a program appear
// at a moment of its choosing, without waiting for Wine to start a process.
#include <string>

#include "core/handles_win.hpp"
#include "fake_support.hpp"

namespace {

std::wstring take_variable(const wchar_t* name) {
  DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), size));
  SetEnvironmentVariableW(name, nullptr);
  return value;
}

}  // namespace

int wmain() {
  const std::wstring line = take_variable(L"QW_LAB_COMMAND_LINE");
  if (line.empty()) {
    qw::lab::print_err("launch: QW_LAB_COMMAND_LINE is not set\n");
    return 2;
  }
  const std::wstring trigger = take_variable(L"QW_LAB_LAUNCH_ON");
  if (!trigger.empty()) qw::lab::wait_for_trigger(trigger);
  const auto started = qw::lab::start_process(line, 0, TRUE);
  if (!started) {
    qw::lab::print_err("launch: the process could not be created (error " +
                       std::to_string(GetLastError()) + ")\n");
    return 0xFF;
  }
  qw::ScopedHandle process(started->process);
  WaitForSingleObject(process.get(), INFINITE);
  DWORD code = 0xFFFFFFFF;
  if (!GetExitCodeProcess(process.get(), &code)) {
    qw::lab::print_err("launch: the exit code could not be read (error " +
                       std::to_string(GetLastError()) + ")\n");
    return 0xFF;
  }
  if (code != 0) qw::lab::print_err("launch: exit code " + std::to_string(code) + "\n");
  return static_cast<int>(code);
}
