// Times processes from the Windows side, for the benchmarks:
//   stopwatch lifetimes <image> <count> <timeout ms>
//     watches the process list (every millisecond or so) for new processes
//     of that image and prints, as each one ends, "pid=<id> created=<unix ms>
//     ended=<unix ms>" from the system's own creation and exit times, or
//     "pid=<id> missed" when it was gone before it could be opened; stops
//     after count of them or at the time-out, then prints "end". Prints
//     "ready" once it watches.
//   stopwatch created <pid>
//     "created=<unix ms>" of a running process, or "none".
#include <windows.h>

#include <cwchar>
#include <set>
#include <string>
#include <vector>

#include "core/win/handles.hpp"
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
  qw::win::ScopedHandle process;
};

int lifetimes(const std::wstring& image, int count, DWORD timeout_ms) {
  std::set<DWORD> known;
  for (DWORD pid : pids_of(image)) known.insert(pid);
  std::vector<Watched> watched;
  int reported = 0;
  qw::lab::print_out("ready\n");
  const DWORD start = GetTickCount();
  while (reported < count && GetTickCount() - start < timeout_ms) {
    for (DWORD pid : pids_of(image)) {
      if (!known.insert(pid).second) continue;
      HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
      if (!h) {
        qw::lab::print_out("pid=" + std::to_string(pid) + " missed\n");
        ++reported;
        continue;
      }
      watched.push_back({pid, qw::win::ScopedHandle(h)});
    }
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

int created(DWORD pid) {
  qw::win::ScopedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  FILETIME c, e, k, u;
  if (!process || !GetProcessTimes(process.get(), &c, &e, &k, &u)) {
    qw::lab::print_out("none\n");
    return 1;
  }
  qw::lab::print_out("created=" + std::to_string(unix_ms(c)) + "\n");
  return 0;
}

}  // namespace

int wmain() {
  auto a = qw::lab::arguments();
  if (a.size() == 5 && a[1] == L"lifetimes") {
    return lifetimes(a[2], _wtoi(a[3].c_str()), static_cast<DWORD>(_wtoi(a[4].c_str())));
  }
  if (a.size() == 3 && a[1] == L"created") return created(static_cast<DWORD>(_wtoi(a[2].c_str())));
  qw::lab::print_err("usage: stopwatch lifetimes <image> <count> <timeout ms> | created <pid>\n");
  return 2;
}
