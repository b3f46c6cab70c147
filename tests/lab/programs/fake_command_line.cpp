// The fakes' own command line. Kept apart from fake_support.cpp so that the
// fake dnsapi.dll, which links the rest, imports no shell32 (the real one
// does not).
#include "fake_support.hpp"

#include <shellapi.h>

namespace qw::lab {

std::vector<std::wstring> arguments() {
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::wstring> out;
  if (!argv) return out;
  for (int i = 0; i < count; ++i) out.emplace_back(argv[i]);
  LocalFree(argv);
  return out;
}

std::wstring command_tail() {
  std::wstring_view line = GetCommandLineW();
  size_t i = 0;
  // The program name ends at the closing quote or at the first blank.
  if (!line.empty() && line[0] == L'"') {
    size_t close = line.find(L'"', 1);
    i = close == std::wstring_view::npos ? line.size() : close + 1;
  }
  while (i < line.size() && line[i] != L' ' && line[i] != L'\t') ++i;
  while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) ++i;
  return std::wstring(line.substr(i));
}

}  // namespace qw::lab
