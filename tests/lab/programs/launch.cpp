// Starts the command line held in QW_LAB_COMMAND_LINE exactly as written
// (wine would re-quote its own arguments), waits for it and passes its exit
// code on. The child inherits the standard handles.
#include <string>

#include "fake_support.hpp"

int wmain() {
  DWORD size = GetEnvironmentVariableW(L"QW_LAB_COMMAND_LINE", nullptr, 0);
  if (size == 0) {
    qw::lab::print_err("launch: QW_LAB_COMMAND_LINE is not set\n");
    return 2;
  }
  std::wstring line(size, L'\0');
  line.resize(GetEnvironmentVariableW(L"QW_LAB_COMMAND_LINE", line.data(), size));
  SetEnvironmentVariableW(L"QW_LAB_COMMAND_LINE", nullptr);
  DWORD code = qw::lab::run_and_wait(line, 0, TRUE);
  if (code == 0xFFFFFFFF) qw::lab::print_err("launch: the process could not be created\n");
  return static_cast<int>(code);
}
