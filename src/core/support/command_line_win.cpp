#include "core/support/command_line_win.hpp"

#include <windows.h>
#include <shellapi.h>

#include "core/support/text.hpp"

namespace qw {

std::vector<std::string> process_arguments() {
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (argv == nullptr) return args;
  for (int i = 0; i < count; ++i) args.push_back(wide_to_utf8(std::wstring_view(argv[i])));
  ::LocalFree(argv);
  return args;
}

bool has_argument(const std::vector<std::string>& args, const char* option) {
  for (const std::string& arg : args) {
    if (arg == option) return true;
  }
  return false;
}

}  // namespace qw
