// Times processes from the Windows side, for the benchmarks:
//   stopwatch lifetimes <image> <count> <timeout ms>
//     watches the process list (every millisecond or so) for new processes
//     of that image and prints, as each one ends, "pid=<id> created=<unix ms>
//     ended=<unix ms>" from the system's own creation and exit times, or
//     "pid=<id> missed" when it was gone before it could be opened; stops
//     after count of them or at the time-out, then prints "end". Prints
//     "ready" once it watches.
//   stopwatch run [--hold] <command line>
//     starts the command line and prints "pid=<id> created=<unix ms>" at
//     once ("failed error=<code>" when it cannot), then "ended=<unix ms>" when the process ends (both the system's
//     own times), and ends with it: no list has to catch a process that
//     something ends within milliseconds of its start. With --hold it keeps
//     the ended process's handle, and so its id, until it is ended itself:
//     Wine hands an ended process's id out again soon, Windows does not.
//   stopwatch created <pid>
//     "created=<unix ms>" of a running process, or "none".
//   stopwatch usage <image>
//     one line per running process of that image: "pid=<id> handles=<n>
//     private_kib=<k>" (its entries in the system's handle table, its
//     committed private memory), or "pid=<id> missed" when it could not be
//     read; exit 1 when none runs.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cwchar>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/support/handles_win.hpp"
#include "fake_support.hpp"

namespace {

long long unix_ms(const FILETIME& ft) {
  const unsigned long long units =
      (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return static_cast<long long>((units - 116444736000000000ULL) / 10000ULL);
}

std::vector<DWORD> pids_of(const std::wstring& image) {
  std::vector<DWORD> pids;
  for (const auto& entry : qw::lab::process_snapshot()) {
    if (qw::lab::iequals(entry.image, image)) pids.push_back(entry.pid);
  }
  return pids;
}

struct Watched {
  DWORD pid;
  qw::ScopedHandle process;
};

// A process by its id and creation time: Wine hands an ended process's id
// to the next one at once, even while the list still shows the ended one.
using ProcessKey = std::pair<DWORD, long long>;

std::optional<ProcessKey> key_of(DWORD pid, const qw::ScopedHandle& process) {
  FILETIME created, ended, kernel, user;
  if (!process || !GetProcessTimes(process.get(), &created, &ended, &kernel, &user)) {
    return std::nullopt;
  }
  return ProcessKey{pid, unix_ms(created)};
}

int lifetimes(const std::wstring& image, int count, DWORD timeout_ms) {
  constexpr DWORD ACCESS = SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION;
  std::set<ProcessKey> known;
  std::set<DWORD> unknown_ids;  // listed at the start, but not opened
  for (DWORD pid : pids_of(image)) {
    const qw::ScopedHandle process(OpenProcess(ACCESS, FALSE, pid));
    if (const auto key = key_of(pid, process)) {
      known.insert(*key);
    } else {
      unknown_ids.insert(pid);
    }
  }
  std::vector<Watched> watched;
  int reported = 0;
  qw::lab::print_out("ready\n");
  const DWORD start = GetTickCount();
  while (reported < count && GetTickCount() - start < timeout_ms) {
    const std::vector<DWORD> current = pids_of(image);
    for (DWORD pid : current) {
      // Held, its id is its own.
      if (std::any_of(watched.begin(), watched.end(), [pid](const Watched& w) { return w.pid == pid; })) {
        continue;
      }
      qw::ScopedHandle process(OpenProcess(ACCESS, FALSE, pid));
      const auto key = key_of(pid, process);
      if (!key) {
        if (unknown_ids.insert(pid).second) {
          qw::lab::print_out("pid=" + std::to_string(pid) + " missed\n");
          ++reported;
        }
        continue;
      }
      if (!known.insert(*key).second) continue;
      watched.push_back({pid, std::move(process)});
    }
    std::erase_if(unknown_ids, [&current](DWORD pid) {
      return std::find(current.begin(), current.end(), pid) == current.end();
    });
    for (auto it = watched.begin(); it != watched.end();) {
      if (WaitForSingleObject(it->process.get(), 0) != WAIT_OBJECT_0) {
        ++it;
        continue;
      }
      FILETIME created, ended, kernel, user;
      std::string line = "pid=" + std::to_string(it->pid);
      if (GetProcessTimes(it->process.get(), &created, &ended, &kernel, &user)) {
        line += " created=" + std::to_string(unix_ms(created)) +
                " ended=" + std::to_string(unix_ms(ended));
      } else {
        line += " missed";
      }
      qw::lab::print_out(line + "\n");
      ++reported;
      it = watched.erase(it);
    }
    Sleep(1);
  }
  qw::lab::print_out("end\n");
  return 0;
}

int run(const std::wstring& command_line, bool hold) {
  const auto started = qw::lab::start_process(command_line, 0, FALSE);
  if (!started) {
    qw::lab::print_out("failed error=" + std::to_string(GetLastError()) + "\n");
    return 1;
  }
  qw::ScopedHandle process(started->process);
  FILETIME created, ended, kernel, user;
  if (!GetProcessTimes(process.get(), &created, &ended, &kernel, &user)) {
    qw::lab::print_out("pid=" + std::to_string(started->pid) + " missed\n");
    return 1;
  }
  qw::lab::print_out("pid=" + std::to_string(started->pid) +
                     " created=" + std::to_string(unix_ms(created)) + "\n");
  WaitForSingleObject(process.get(), INFINITE);
  GetProcessTimes(process.get(), &created, &ended, &kernel, &user);
  qw::lab::print_out("ended=" + std::to_string(unix_ms(ended)) + "\n");
  if (hold) Sleep(INFINITE);
  return 0;
}

int created(DWORD pid) {
  qw::ScopedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  FILETIME c, e, k, u;
  if (!process || !GetProcessTimes(process.get(), &c, &e, &k, &u)) {
    qw::lab::print_out("none\n");
    return 1;
  }
  qw::lab::print_out("created=" + std::to_string(unix_ms(c)) + "\n");
  return 0;
}

// Wine puts the private (anonymous) memory into PagefileUsage, where Windows
// keeps the commit charge, which is the same figure as PrivateUsage.
unsigned long long private_bytes(const PROCESS_MEMORY_COUNTERS_EX& counters) {
  return counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
}

// One entry of the system's handle table (SystemExtendedHandleInformation).
struct HandleEntry {
  void* object;
  ULONG_PTR process_id;
  ULONG_PTR handle_value;
  ULONG granted_access;
  USHORT creator_back_trace_index;
  USHORT object_type_index;
  ULONG handle_attributes;
  ULONG reserved;
};

struct HandleTable {
  ULONG_PTR count;
  ULONG_PTR reserved;
  HandleEntry entries[1];
};

using QuerySystemInformation = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
constexpr ULONG SYSTEM_EXTENDED_HANDLE_INFORMATION = 64;
constexpr LONG STATUS_INFO_LENGTH_MISMATCH = static_cast<LONG>(0xC0000004);

// The handle table of the whole system, counted per process id: Wine's
// GetProcessHandleCount answers 0 for every process, its server's table is
// real.
std::optional<std::map<ULONG_PTR, unsigned>> handles_per_process() {
  const auto query = reinterpret_cast<QuerySystemInformation>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  if (!query) return std::nullopt;
  std::vector<unsigned char> buffer(1 << 16);
  for (;;) {
    ULONG needed = 0;
    const LONG status = query(SYSTEM_EXTENDED_HANDLE_INFORMATION, buffer.data(),
                              static_cast<ULONG>(buffer.size()), &needed);
    if (status == STATUS_INFO_LENGTH_MISMATCH && buffer.size() < (64u << 20)) {
      buffer.resize(std::max<size_t>(buffer.size() * 2, needed + 4096));
      continue;
    }
    if (status < 0) return std::nullopt;
    break;
  }
  const auto* table = reinterpret_cast<const HandleTable*>(buffer.data());
  std::map<ULONG_PTR, unsigned> counts;
  for (ULONG_PTR i = 0; i < table->count; ++i) ++counts[table->entries[i].process_id];
  return counts;
}

int usage(const std::wstring& image) {
  const std::vector<DWORD> pids = pids_of(image);
  const auto handles = handles_per_process();
  for (const DWORD pid : pids) {
    std::string line = "pid=" + std::to_string(pid);
    qw::ScopedHandle process(
        OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    if (!handles || !process ||
        !GetProcessMemoryInfo(process.get(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                              sizeof memory)) {
      qw::lab::print_out(line + " missed\n");
      continue;
    }
    const auto found = handles->find(pid);
    line += " handles=" + std::to_string(found == handles->end() ? 0 : found->second) +
            " private_kib=" + std::to_string(private_bytes(memory) / 1024);
    qw::lab::print_out(line + "\n");
  }
  if (pids.empty()) {
    qw::lab::print_err("stopwatch: no process of " + qw::lab::to_utf8(image) + " runs\n");
    return 1;
  }
  return 0;
}

}  // namespace

int wmain() {
  auto a = qw::lab::arguments();
  if (a.size() == 5 && a[1] == L"lifetimes") {
    return lifetimes(a[2], _wtoi(a[3].c_str()), static_cast<DWORD>(_wtoi(a[4].c_str())));
  }
  if (a.size() >= 2 && a[1] == L"run") {
    // The rest of the line after "run", as the caller wrote it.
    const std::wstring tail = qw::lab::command_tail();
    size_t rest = tail.find_first_not_of(L" \t", 3);
    const bool hold = rest != std::wstring::npos && tail.compare(rest, 7, L"--hold ") == 0;
    if (hold) rest = tail.find_first_not_of(L" \t", rest + 7);
    return run(rest == std::wstring::npos ? std::wstring() : tail.substr(rest), hold);
  }
  if (a.size() == 3 && a[1] == L"created") return created(static_cast<DWORD>(_wtoi(a[2].c_str())));
  if (a.size() == 3 && a[1] == L"usage") return usage(a[2]);
  qw::lab::print_err("usage: stopwatch lifetimes <image> <count> <timeout ms> | run [--hold] <command "
                     "line> | created <pid> | usage <image>\n");
  return 2;
}
