// Recording stand-in for netsh, for the TCP congestion provider only:
//   netsh int tcp show supplemental      prints the provider of netsh-provider.txt
//   netsh int tcp set supplemental ... CongestionProvider=X   stores x, prints "Ok."
// lab.conf: netsh.exit_code=N fails every call with N, printing nothing;
// netsh.delay_ms=N sleeps first (a slow netsh). A call that starts while
// another one runs appends a line to logs\netsh-overlap.log.
#include <string>

#include "core/support/handles_win.hpp"
#include "fake_support.hpp"

namespace {

using qw::lab::iequals;

std::wstring provider_path() { return qw::lab::lab_folder() + L"netsh-provider.txt"; }

std::string read_provider() {
  qw::ScopedFile file(CreateFileW(provider_path().c_str(), GENERIC_READ, FILE_SHARE_READ,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  char buf[256];
  DWORD got = 0;
  if (!file || !ReadFile(file.get(), buf, sizeof buf, &got, nullptr)) return "default";
  std::string text(buf, got);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

void write_provider(const std::string& provider) {
  qw::ScopedFile file(CreateFileW(provider_path().c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                       nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  if (file) WriteFile(file.get(), provider.data(), static_cast<DWORD>(provider.size()), &written, nullptr);
}

int show() {
  qw::lab::print_out(
      "\r\nThe TCP global parameters template in use is: Internet\r\n\r\n"
      "TCP Supplemental Parameters\r\n----------------------------------------------\r\n"
      "Minimum RTO (msec)                  : 300\r\n"
      "Initial Congestion Window (MSS)     : 10\r\n"
      "Congestion Control Provider         : " + read_provider() + "\r\n"
      "Enable Congestion Window Restart    : disabled\r\n"
      "Delayed Ack Timeout (msec)          : 40\r\n"
      "Delayed Ack Frequency               : 2\r\n\r\n");
  return 0;
}

int set(const std::vector<std::wstring>& args) {
  const std::wstring key = L"CongestionProvider=";
  for (const auto& a : args) {
    if (a.size() > key.size() && iequals(a.substr(0, key.size()), key)) {
      std::string value = qw::lab::to_utf8(a.substr(key.size()));
      for (char& c : value) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
      write_provider(value);
      qw::lab::print_out("Ok.\r\n\r\n");
      return 0;
    }
  }
  qw::lab::print_out("The syntax supplied for this command is not valid. Check help for the correct syntax.\r\n");
  return 1;
}

// Held while this call runs; deleted when it ends, however it ends.
qw::ScopedFile claim_running() {
  const std::wstring busy = qw::lab::lab_folder() + L"netsh-busy";
  qw::ScopedFile file(CreateFileW(busy.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                       CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (!file) {
    qw::lab::append_line(qw::lab::lab_folder() + L"logs\\netsh-overlap.log",
                         qw::lab::to_utf8(GetCommandLineW()));
  }
  return file;
}

}  // namespace

int wmain() {
  qw::lab::log_call(L"netsh");
  const qw::ScopedFile running = claim_running();
  const qw::lab::Conf conf = qw::lab::read_conf();
  Sleep(static_cast<DWORD>(qw::lab::conf_int(conf, "netsh.delay_ms", 0)));
  // The products capture both standard handles into the file they judge,
  // and a failing netsh leaves it empty: this path stays silent there. Its
  // call log line, written first, shows that it ran.
  long long fail = qw::lab::conf_int(conf, "netsh.exit_code", 0);
  if (fail != 0) return static_cast<int>(fail);
  auto a = qw::lab::arguments();
  bool tcp = a.size() >= 5 && iequals(a[1], L"int") && iequals(a[2], L"tcp") &&
             iequals(a[4], L"supplemental");
  if (tcp && iequals(a[3], L"show")) return show();
  if (tcp && iequals(a[3], L"set")) return set(a);
  qw::lab::print_out("The following command was not found: " + qw::lab::to_utf8(qw::lab::command_tail()) + ".\r\n");
  return 1;
}
