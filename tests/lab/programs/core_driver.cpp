// Drives the real core library under Wine for lab scenarios. Each command
// prints one result line; commands are chained with "+" and run in one
// process (so per-process caches and held mutexes carry over):
//   core-driver [--set NAME=VALUE | --unset NAME]... COMMAND [ARGS] [+ COMMAND ...]
// (mark-change marks a tunnel change as the tray does; hold-open <path>
// keeps a file open without sharing delete; security <path> prints the descriptor string Windows reports for it;
// write-access <path> the product's judgement: only-trusted, outsider <who>
// or unreadable)
// Results: an address or "none"; "yes"/"no"; paths as UTF-8. Exit code 0, or
// 2 for a usage error.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <exception>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/domain/autostart_win.hpp"
#include "core/domain/exit_ip_cache_win.hpp"
#include "core/domain/probe_win.hpp"
#include "core/domain/process_list_win.hpp"
#include "core/domain/process_snapshot_win.hpp"
#include "core/domain/settings_win.hpp"
#include "core/domain/single_instance_win.hpp"
#include "core/domain/state_files_win.hpp"
#include "core/support/console_win.hpp"
#include "core/support/file_io.hpp"
#include "core/support/handles_win.hpp"
#include "core/support/named_lock_win.hpp"
#include "core/support/process_open_win.hpp"
#include "core/support/text.hpp"
#include "core/support/write_access_win.hpp"
#include "fake_support.hpp"

namespace {

using Args = std::vector<std::string>;
using qw::lab::print_out;

std::string or_none(const std::optional<std::string>& v) { return v ? *v : "none"; }
std::string yes_no(bool v) { return v ? "yes" : "no"; }
std::string line(const std::string& s) { return s + "\n"; }
std::string path_line(const qw::NativePath& p) { return line(qw::path_to_utf8(p)); }

std::string run_probe(const Args&) { return line(or_none(qw::probe_exit_ip())); }
std::string run_cached(const Args& a) { return line(or_none(qw::cached_exit_ip(std::stoull(a[0])))); }
std::string run_mark_change(const Args&) {
  qw::mark_tunnel_change_in_cache();
  return line("marked");
}
// Opens path for reading without sharing delete, as a C runtime reader or a
// scanner does, and keeps it open until the process ends.
std::string run_hold_open(const Args& a) {
  static std::vector<qw::ScopedFile> held;
  held.emplace_back(CreateFileW(qw::utf8_to_wide(a[0]).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  return line(held.back() ? "holding" : "failed " + std::to_string(GetLastError()));
}
std::string run_exe_dir(const Args&) { return path_line(qw::exe_dir()); }
std::string run_state_dir(const Args&) { return path_line(qw::state_dir()); }

std::string run_paths(const Args&) {
  return "proxy_state=" + path_line(qw::proxy_state_path()) +
         "expected_ip=" + path_line(qw::pinned_ip_path()) +
         "exit_ip_cache=" + path_line(qw::exit_ip_cache_path()) +
         "settings=" + path_line(qw::settings_path());
}

std::string run_pinned_ip(const Args&) { return line(or_none(qw::read_pinned_ip())); }
std::string run_marked_off(const Args&) { return line(yes_no(qw::proxy_marked_off())); }
std::string run_write_state(const Args& a) {
  qw::write_proxy_state(a[0] == "on");
  return line("written");
}
std::string run_renew(const Args&) {
  auto v = qw::read_renew_deadline();
  return line(v ? std::to_string(*v) : "none");
}
std::string run_task_name(const Args&) { return line(qw::tunnel_task_name()); }
std::string run_unix_now(const Args&) { return line(std::to_string(qw::unix_now())); }

std::string run_load_settings(const Args&) {
  std::string out;
  for (const auto& [key, on] : qw::load_settings()) out += key + "=" + (on ? "on" : "off") + "\n";
  return out + "end\n";
}
std::string run_setting(const Args& a) { return line(qw::setting_enabled(a[0]) ? "on" : "off"); }
std::string run_save_setting(const Args& a) {
  qw::save_setting(a[0], a[1] == "on");
  return line("saved");
}

std::wstring wide(const std::string& s) { return qw::lab::to_wide(s); }

// The autostart operations print their own outcome on stdout or stderr.
std::string run_install_autostart(const Args& a) {
  qw::install_autostart(wide(a[0]).c_str());
  return {};
}
std::string run_remove_autostart(const Args& a) {
  qw::remove_autostart(wide(a[0]).c_str());
  return {};
}
std::string run_read_autostart(const Args& a) { return line(or_none(qw::read_autostart(wide(a[0]).c_str()))); }

std::string run_acquire(const Args& a) {
  return line(qw::acquire_single_instance(wide(a[0]).c_str()) ? "acquired" : "refused");
}
// Acquires, reports, then keeps the mutex until the process is ended.
std::string run_hold(const Args& a) {
  print_out(run_acquire(a));
  for (;;) Sleep(INFINITE);
}

// Holds the name with a mutex whose empty DACL grants nobody any access, as
// one made by an elevated copy looks to a normal one.
std::string run_hold_locked(const Args& a) {
  SECURITY_DESCRIPTOR sd;
  InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
  ACL acl;
  InitializeAcl(&acl, sizeof acl, ACL_REVISION);
  SetSecurityDescriptorDacl(&sd, TRUE, &acl, FALSE);
  SECURITY_ATTRIBUTES sa{sizeof sa, &sd, FALSE};
  const std::wstring name = qw::utf8_to_wide(a[0]);
  HANDLE mutex = CreateMutexW(&sa, FALSE, name.c_str());
  print_out(line(mutex != nullptr ? "holding" : "failed " + std::to_string(GetLastError())));
  for (;;) Sleep(INFINITE);
}

std::string run_find_pids(const Args& a) {
  std::string out;
  for (auto pid : qw::find_pids_by_image(a[0])) out += (out.empty() ? "" : " ") + std::to_string(pid);
  return line(out.empty() ? "none" : out);
}
std::string run_any_process(const Args& a) { return line(yes_no(qw::any_process_with_image(a[0]))); }
// The creation time (100 ns units) the process list shows for pid, or "none".
std::string run_listed_created(const Args& a) {
  qw::ProcessSnapshot snapshot;
  if (snapshot.refresh()) {
    for (const qw::ProcessEntry& entry : snapshot.entries()) {
      if (std::to_string(entry.pid) == a[0]) return line(std::to_string(entry.created));
    }
  }
  return line("none");
}
// open_listed_process for pid as created then: "opened" or "refused".
std::string run_open_listed(const Args& a) {
  const qw::ScopedHandle process = qw::open_listed_process(
      static_cast<std::uint32_t>(std::stoul(a[0])), std::stoull(a[1]), SYNCHRONIZE);
  return line(process ? "opened" : "refused");
}
// Suspends pid times times (NtSuspendProcess), as trays before a fixed one
// could leave a process: "suspended" or "refused".
std::string run_suspend(const Args& a) {
  using Suspend = LONG(NTAPI*)(HANDLE);
  const auto suspend = reinterpret_cast<Suspend>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtSuspendProcess")));
  const qw::ScopedHandle process(
      OpenProcess(PROCESS_SUSPEND_RESUME, FALSE, static_cast<DWORD>(std::stoul(a[0]))));
  if (!process || suspend == nullptr) return line("refused");
  for (unsigned long i = std::stoul(a[1]); i > 0; --i) {
    if (suspend(process.get()) != 0) return line("refused");
  }
  return line("suspended");
}
std::string run_console_print(const Args& a) {
  qw::console_print(a[0]);
  return {};
}
// The owner and access list as Windows (here Wine) reports them.
std::string run_security(const Args& a) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(wide(a[0]).c_str(), SE_FILE_OBJECT,
                            OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return line("unreadable");
  }
  wchar_t* text = nullptr;
  ConvertSecurityDescriptorToStringSecurityDescriptorW(
      descriptor, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text,
      nullptr);
  const std::string out = text ? qw::lab::to_utf8(text) : "unconvertible";
  LocalFree(text);
  LocalFree(descriptor);
  return line(out);
}
std::string run_write_access(const Args& a) {
  const qw::AccessVerdict verdict = qw::judge_write_access(wide(a[0]));
  switch (verdict.kind) {
    case qw::AccessVerdict::OnlyTrusted: return line("only-trusted");
    case qw::AccessVerdict::Outsider: return line("outsider " + verdict.who);
    case qw::AccessVerdict::Unreadable: break;
  }
  return line("unreadable");
}
// named-lock <name>: makes or opens the lock as the programs do; "made",
// then the descriptor Wine reports for it (owner, access list, label), or
// "error N".
std::string run_named_lock(const Args& a) {
  DWORD error = 0;
  const HANDLE lock = qw::create_named_lock(wide(a[0]).c_str(), error);
  if (lock == nullptr) return line("error " + std::to_string(error));
  const SECURITY_INFORMATION parts =
      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | LABEL_SECURITY_INFORMATION;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::string out = "made";
  if (GetSecurityInfo(lock, SE_KERNEL_OBJECT, parts, nullptr, nullptr, nullptr, nullptr,
                      &descriptor) == ERROR_SUCCESS) {
    wchar_t* text = nullptr;
    ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, parts, &text,
                                                         nullptr);
    out += " " + (text ? qw::lab::to_utf8(text) : std::string("unconvertible"));
    LocalFree(text);
    LocalFree(descriptor);
  }
  const DWORD waited = WaitForSingleObject(lock, 0);
  out += waited == WAIT_OBJECT_0 && ReleaseMutex(lock) ? " held" : " not-held";
  return line(out);
}
std::string run_user_sid(const Args&) { return line(or_none(qw::current_user_sid())); }
std::string run_sleep(const Args& a) {
  Sleep(static_cast<DWORD>(std::stoul(a[0])));
  return {};
}

struct Command {
  size_t arg_count;
  std::function<std::string(const Args&)> run;
};

const std::map<std::string, Command>& commands() {
  static const std::map<std::string, Command> table = {
      {"probe", {0, run_probe}},
      {"cached-probe", {1, run_cached}},
      {"mark-change", {0, run_mark_change}},
      {"hold-open", {1, run_hold_open}},
      {"exe-dir", {0, run_exe_dir}},
      {"state-dir", {0, run_state_dir}},
      {"paths", {0, run_paths}},
      {"read-expected-ip", {0, run_pinned_ip}},
      {"proxy-marked-off", {0, run_marked_off}},
      {"write-proxy-state", {1, run_write_state}},
      {"read-renew-deadline", {0, run_renew}},
      {"tunnel-task-name", {0, run_task_name}},
      {"unix-now", {0, run_unix_now}},
      {"load-settings", {0, run_load_settings}},
      {"setting-enabled", {1, run_setting}},
      {"save-setting", {2, run_save_setting}},
      {"install-autostart", {1, run_install_autostart}},
      {"remove-autostart", {1, run_remove_autostart}},
      {"read-autostart", {1, run_read_autostart}},
      {"acquire-instance", {1, run_acquire}},
      {"hold-instance", {1, run_hold}},
      {"hold-instance-locked", {1, run_hold_locked}},
      {"find-pids", {1, run_find_pids}},
      {"any-process", {1, run_any_process}},
      {"listed-created", {1, run_listed_created}},
      {"open-listed", {2, run_open_listed}},
      {"console-print", {1, run_console_print}},
      {"suspend", {2, run_suspend}},
      {"sleep", {1, run_sleep}},
      {"security", {1, run_security}},
      {"write-access", {1, run_write_access}},
      {"user-sid", {0, run_user_sid}},
      {"named-lock", {1, run_named_lock}},
  };
  return table;
}

// Environment changes made inside the process, for values that Wine would
// not pass through from the Unix side unchanged (an empty USERPROFILE).
bool apply_env_option(const std::string& option, const std::string& value) {
  if (option == "--unset") {
    SetEnvironmentVariableW(wide(value).c_str(), nullptr);
    return true;
  }
  size_t eq = value.find('=');
  if (eq == std::string::npos) return false;
  SetEnvironmentVariableW(wide(value.substr(0, eq)).c_str(), wide(value.substr(eq + 1)).c_str());
  return true;
}

int usage(const std::string& why) {
  qw::lab::print_err("core-driver: " + why + "\n");
  return 2;
}

}  // namespace

int wmain() {
  Args args;
  for (const auto& a : qw::lab::arguments()) args.push_back(qw::lab::to_utf8(a));
  size_t i = 1;
  while (i + 1 < args.size() && (args[i] == "--set" || args[i] == "--unset")) {
    if (!apply_env_option(args[i], args[i + 1])) return usage("bad " + args[i] + " " + args[i + 1]);
    i += 2;
  }
  if (i >= args.size()) return usage("no command");
  while (i < args.size()) {
    auto it = commands().find(args[i]);
    if (it == commands().end()) return usage("unknown command " + args[i]);
    const Command& cmd = it->second;
    if (i + cmd.arg_count >= args.size())
      return usage(args[i] + " needs " + std::to_string(cmd.arg_count) + " argument(s)");
    Args cmd_args(args.begin() + static_cast<long>(i) + 1,
                  args.begin() + static_cast<long>(i + 1 + cmd.arg_count));
    try {
      print_out(cmd.run(cmd_args));
    } catch (const std::exception&) {  // a number argument that does not parse
      return usage("bad argument for " + args[i]);
    }
    i += 1 + cmd.arg_count;
    if (i < args.size()) {
      if (args[i] != "+") return usage("expected + between commands, got " + args[i]);
      ++i;
    }
  }
  return 0;
}
