// Lab-only console program: calls the tray's own code directly.
//   tray-lab-driver start | stop          start_tunnel / stop_tunnel
//   tray-lab-driver run <ms> <line>       run_hidden, prints "rc={signed rc}"
//   tray-lab-driver worker-throws         a worker whose body throws; prints
//                                         "alive" when the process outlived it
//   tray-lab-driver fault-thread <pid>    starts a thread at a bad address in
//                                         another process (its fault handler)
//   tray-lab-driver defaults <rounds>     check_network_defaults on one tray
//                                         record, once per round; before each
//                                         round after the first it waits for
//                                         next-round in its own folder (and
//                                         deletes it); prints "round N done"
//   tray-lab-driver defaults-parallel     two threads start the check at once
//   tray-lab-driver refresh               refresh_pid_file for the pid file
//                                         in its own folder, then waits up
//                                         to 20 s for the file and prints
//                                         its ids on one line, or "none"
//   tray-lab-driver command-line <pid>    read_command_line: "line=<text>" or
//                                         "none"
//   tray-lab-driver log <count> <ms> <message>...
//                                         tray_log each message count times
//                                         in turn, as fast as it goes, then
//                                         waits ms (for a held repeat count)
//   tray-lab-driver log-threads <threads> <count> <tag>
//                                         that many threads at once, each
//                                         logging "<tag> <thread>.<i>" count
//                                         times
//   tray-lab-driver dns-scan <count>      scan_dns_cache count times (it asks
//                                         only with dns_watch on and the
//                                         intent "off"; names must not match):
//                                         "scans=<n> cpu_us=<per scan>
//                                         wall_us=<per scan> private_kib=<before>
//                                         -> <after>"
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/domain/settings_win.hpp"
#include "core/domain/state_files_win.hpp"
#include "core/support/child_process_win.hpp"
#include "core/support/command_line_win.hpp"
#include "core/support/console_win.hpp"
#include "core/support/handles_win.hpp"
#include "tray/apps/matched_apps_win.hpp"
#include "tray/apps/pid_file.hpp"
#include "tray/base/fatal_hook_win.hpp"
#include "tray/base/tray_log_win.hpp"
#include "tray/base/tray_state.hpp"
#include "tray/base/worker_win.hpp"
#include "tray/defaults/network_defaults_win.hpp"
#include "tray/guard/dns_watch_win.hpp"
#include "tray/tunnel/tunnel_control_win.hpp"

namespace {

// Every failure says so on standard error: a silent exit is Wine's.
int failed(int code, const std::string& why) {
  qw::write_stderr("tray-lab-driver: " + why + "\n");
  return code;
}

std::string last_error() { return " (error " + std::to_string(::GetLastError()) + ")"; }

int worker_throws() {
  qw::install_fatal_hook();
  qw::ScopedHandle done(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  HANDLE signal = done.get();
  qw::start_worker("lab worker", [signal] {
    ::SetEvent(signal);
    throw std::runtime_error("lab failure");
  });
  ::WaitForSingleObject(signal, 10000);
  ::Sleep(500);  // the worker logs and ends
  qw::write_stdout("alive\n");
  return 0;
}

// The load address of the process's own image, or 0.
std::uintptr_t image_base(DWORD pid) {
  qw::ScopedSnapshot modules(::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid));
  MODULEENTRY32W entry{};
  entry.dwSize = sizeof entry;
  if (!modules || !::Module32FirstW(modules.get(), &entry)) return 0;
  return reinterpret_cast<std::uintptr_t>(entry.modBaseAddr);
}

// Starts a thread in the process at an address that faults at once:
// 0x10, which is never mapped, or with in_image the image's own header
// (+0x40), which is mapped but not executable.
int fault_thread(DWORD pid, bool in_image) {
  qw::ScopedHandle process(::OpenProcess(
      PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION | PROCESS_VM_OPERATION | PROCESS_VM_WRITE |
          PROCESS_VM_READ,
      FALSE, pid));
  if (!process) return failed(2, "fault-thread: OpenProcess failed" + last_error());
  const std::uintptr_t base = in_image ? image_base(pid) : 0;
  if (in_image && base == 0) return failed(4, "fault-thread: the image's base address is unknown");
  const auto bad = reinterpret_cast<LPTHREAD_START_ROUTINE>(in_image ? base + 0x40 : 0x10);
  qw::ScopedHandle thread(::CreateRemoteThread(process.get(), nullptr, 0, bad, nullptr, 0, nullptr));
  return thread ? 0 : failed(3, "fault-thread: CreateRemoteThread failed" + last_error());
}

// The ids the process query wrote into claude-pids.txt, on one line, or "none".
int print_pid_file() {
  std::string ids;
  const auto text = qw::read_text_file(qw::pid_file_path(), qw::ID_LIST_FILE_CAP);
  for (const std::uint32_t pid : text ? qw::parse_pid_file(*text) : std::vector<std::uint32_t>{}) {
    ids += (ids.empty() ? "" : " ") + std::to_string(pid);
  }
  qw::write_stdout((ids.empty() ? std::string("none") : ids) + "\n");
  return 0;
}

// The scenario moves the clock or the files between rounds, then says go.
bool wait_for_next_round() {
  const qw::NativePath go = qw::child_path(qw::exe_dir(), "next-round");
  for (int waited_ms = 0; waited_ms < 120000; waited_ms += 50) {
    if (::DeleteFileW(go.c_str())) return true;
    ::Sleep(50);
  }
  return false;
}

int defaults_rounds(int rounds) {
  qw::TrayState state;
  for (int round = 1; round <= rounds; ++round) {
    if (round > 1 && !wait_for_next_round()) {
      return failed(2, "defaults: next-round did not appear before round " + std::to_string(round));
    }
    qw::check_network_defaults(state);
    qw::write_stdout("round " + std::to_string(round) + " done\n");
  }
  return 0;
}

int defaults_parallel() {
  qw::TrayState state;
  std::thread first([&state] { qw::check_network_defaults(state); });
  std::thread second([&state] { qw::check_network_defaults(state); });
  first.join();
  second.join();
  qw::write_stdout("done\n");
  return 0;
}

int log_messages(int count, int linger_ms, const std::vector<std::string>& messages) {
  for (const std::string& message : messages) {
    for (int i = 0; i < count; ++i) qw::tray_log(message);
  }
  ::Sleep(static_cast<DWORD>(linger_ms));
  qw::write_stdout("logged\n");
  return 0;
}

int log_threads(int threads, int count, const std::string& tag) {
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t) {
    running.emplace_back([t, count, &tag] {
      for (int i = 0; i < count; ++i) {
        qw::tray_log(tag + " " + std::to_string(t) + "." + std::to_string(i));
      }
    });
  }
  for (std::thread& thread : running) thread.join();
  qw::write_stdout("logged\n");
  return 0;
}

double cpu_us() {
  FILETIME created, ended, kernel, user;
  ::GetProcessTimes(::GetCurrentProcess(), &created, &ended, &kernel, &user);
  auto us = [](const FILETIME& t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
                               t.dwLowDateTime) / 10.0;
  };
  return us(kernel) + us(user);
}

// Committed private memory (Wine fills PagefileUsage, not PrivateUsage).
unsigned long long private_kib() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
  return counters.PagefileUsage / 1024;
}

int dns_scan(int count) {
  qw::TrayState& state = *new qw::TrayState;
  qw::TrayShellObjects& shell = *new qw::TrayShellObjects;
  const qw::Tray tray{state, shell, nullptr};
  qw::DnsSeenNames seen;
  // As a guard pass asks it: only while dns_watch is on and the intent "off".
  const auto scan = [&] {
    if (qw::setting_enabled("dns_watch") && qw::proxy_marked_off()) qw::scan_dns_cache(tray, seen);
  };
  scan();  // loads the resolver library once
  const unsigned long long memory_before = private_kib();
  const double cpu_before = cpu_us();
  const ULONGLONG wall_before = ::GetTickCount64();
  for (int i = 0; i < count; ++i) scan();
  const double cpu = (cpu_us() - cpu_before) / count;
  const double wall = static_cast<double>(::GetTickCount64() - wall_before) * 1000.0 / count;
  qw::write_stdout("scans=" + std::to_string(count) + " cpu_us=" + std::to_string(cpu) +
                   " wall_us=" + std::to_string(wall) + " private_kib=" +
                   std::to_string(memory_before) + " -> " + std::to_string(private_kib()) +
                   " matched=" + std::to_string(seen.size()) + "\n");
  return 0;
}

}  // namespace

int wmain() {
  const std::vector<std::string> args = qw::process_arguments();
  if (args.size() == 2 && args[1] == "start") {
    qw::start_tunnel();
    return 0;
  }
  if (args.size() == 2 && args[1] == "stop") {
    qw::stop_tunnel();
    return 0;
  }
  if (args.size() == 4 && args[1] == "run") {
    const std::uint32_t rc = qw::run_hidden(args[3], static_cast<unsigned>(std::stoul(args[2])));
    qw::write_stdout("rc=" + std::to_string(static_cast<std::int32_t>(rc)) + "\n");
    return 0;
  }
  if (args.size() == 2 && args[1] == "worker-throws") return worker_throws();
  if (args.size() == 2 && args[1] == "refresh") {
    qw::refresh_pid_file();
    for (int waited_ms = 0; waited_ms < 20000 && !qw::path_exists(qw::pid_file_path());
         waited_ms += 50) {
      ::Sleep(50);
    }
    return print_pid_file();
  }
  if (args.size() >= 5 && args[1] == "log") {
    return log_messages(std::stoi(args[2]), std::stoi(args[3]), {args.begin() + 4, args.end()});
  }
  if (args.size() == 5 && args[1] == "log-threads") {
    return log_threads(std::stoi(args[2]), std::stoi(args[3]), args[4]);
  }
  if (args.size() == 3 && args[1] == "dns-scan") return dns_scan(std::stoi(args[2]));
  if (args.size() == 3 && args[1] == "command-line") {
    const auto line = qw::read_command_line(static_cast<std::uint32_t>(std::stoul(args[2])));
    qw::write_stdout(line ? "line=" + *line + "\n" : std::string("none\n"));
    return 0;
  }
  if (args.size() == 3 && args[1] == "fault-thread") {
    return fault_thread(static_cast<DWORD>(std::stoul(args[2])), false);
  }
  if (args.size() == 4 && args[1] == "fault-thread" && args[3] == "in-image") {
    return fault_thread(static_cast<DWORD>(std::stoul(args[2])), true);
  }
  if (args.size() == 3 && args[1] == "defaults") return defaults_rounds(std::stoi(args[2]));
  if (args.size() == 2 && args[1] == "defaults-parallel") return defaults_parallel();
  qw::write_stderr("usage: tray-lab-driver start | stop | run <ms> <line> | worker-throws | "
                   "fault-thread <pid> [in-image] | defaults <rounds> | defaults-parallel | "
                   "refresh | command-line <pid> | dns-scan <count>\n");
  return 64;
}
