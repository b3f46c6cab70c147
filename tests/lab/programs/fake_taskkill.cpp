// taskkill /F [/T] /IM image: ends every process of this wineserver with that
// image name (ASCII case ignored), with /T their descendants too. Exit code
// 0 when something was ended, 128 when nothing matched, as Wine's own. It
// stands where Windows keeps taskkill.exe, so a command run by cmd.exe in the
// system folder finds it. With taskkill.unelevated_exit_code=N a call that
// does not come from an approved consent prompt is denied, as a user-level
// kill of an elevated tunnel is. QW_LAB_UNRECORDED=1 (the harness's own
// kills) skips the record and the denial.
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "core/support/handles_win.hpp"
#include "fake_support.hpp"

namespace {

using Entry = qw::lab::ProcessEntry;

bool ascii_iequals(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    wchar_t x = a[i] >= L'A' && a[i] <= L'Z' ? a[i] + 32 : a[i];
    wchar_t y = b[i] >= L'A' && b[i] <= L'Z' ? b[i] + 32 : b[i];
    if (x != y) return false;
  }
  return true;
}

}  // namespace

int wmain() {
  const bool unrecorded = GetEnvironmentVariableW(L"QW_LAB_UNRECORDED", nullptr, 0) != 0;
  if (!unrecorded) qw::lab::log_call(L"taskkill");
  const qw::lab::Conf conf = qw::lab::read_conf();
  const long long denied = qw::lab::conf_int(conf, "taskkill.unelevated_exit_code", 0);
  if (!unrecorded && denied != 0 &&
      GetEnvironmentVariableW(qw::lab::ELEVATED_ENV, nullptr, 0) == 0) {
    qw::lab::print_err("ERROR: The process \"sing-box.exe\" could not be terminated.\r\n"
                       "Reason: Access is denied.\r\n");
    return static_cast<int>(denied);
  }
  const std::vector<std::wstring> args = qw::lab::arguments();
  std::wstring image;
  bool tree = false;
  for (size_t i = 1; i < args.size(); ++i) {
    if (ascii_iequals(args[i], L"/T")) tree = true;
    if (ascii_iequals(args[i], L"/IM") && i + 1 < args.size()) image = args[++i];
  }
  const std::vector<Entry> entries = qw::lab::process_snapshot();
  std::set<DWORD> targets;
  for (const Entry& e : entries) {
    if (ascii_iequals(e.image, image) && e.pid != GetCurrentProcessId()) targets.insert(e.pid);
  }
  if (targets.empty()) {
    qw::lab::print_err("ERROR: The process \"" + qw::lab::to_utf8(image) + "\" not found.\r\n");
    return 128;
  }
  for (bool grew = tree; grew;) {
    grew = false;
    for (const Entry& e : entries) {
      if (targets.count(e.parent) && !targets.count(e.pid) && e.pid != GetCurrentProcessId()) {
        grew = targets.insert(e.pid).second || grew;
      }
    }
  }
  for (const DWORD pid : targets) {
    qw::ScopedHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, pid));
    if (process) TerminateProcess(process.get(), 1);
  }
  qw::lab::print_out("SUCCESS: terminated.\r\n");
  return 0;
}
