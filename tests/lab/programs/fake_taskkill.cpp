// Records the command line, then hands it to Wine's real taskkill, which ends
// processes of the same wineserver.
#include <string>

#include "fake_support.hpp"

int wmain() {
  qw::lab::log_call(L"taskkill");
  wchar_t system[MAX_PATH];
  UINT n = GetSystemDirectoryW(system, MAX_PATH);
  std::wstring line = L"\"" + std::wstring(system, n) + L"\\taskkill.exe\" " + qw::lab::command_tail();
  return static_cast<int>(qw::lab::run_and_wait(line, 0, TRUE));
}
