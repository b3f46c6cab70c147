// Records the command line, then hands it to Wine's real taskkill, which ends
// processes of the same wineserver. With taskkill.unelevated_exit_code=N a
// call that does not come from an approved consent prompt is denied, as a
// user-level kill of an elevated tunnel is.
#include <string>

#include "fake_support.hpp"

int wmain() {
  qw::lab::log_call(L"taskkill");
  const qw::lab::Conf conf = qw::lab::read_conf();
  const long long denied = qw::lab::conf_int(conf, "taskkill.unelevated_exit_code", 0);
  if (denied != 0 && GetEnvironmentVariableW(qw::lab::ELEVATED_ENV, nullptr, 0) == 0) {
    qw::lab::print_err("ERROR: The process \"sing-box.exe\" could not be terminated.\r\n"
                       "Reason: Access is denied.\r\n");
    return static_cast<int>(denied);
  }
  wchar_t system[MAX_PATH];
  UINT n = GetSystemDirectoryW(system, MAX_PATH);
  std::wstring line = L"\"" + std::wstring(system, n) + L"\\taskkill.exe\" " + qw::lab::command_tail();
  return static_cast<int>(qw::lab::run_and_wait(line, 0, TRUE));
}
