// Recording stand-in for schtasks. Knows the tasks listed in tasks.txt; /Run
// starts the fake sing-box.exe detached (remembering its id in
// task-pids.txt), /End ends the processes the task started. lab.conf:
//   schtasks.delay_ms=N            sleep before acting (a slow scheduler)
//   schtasks.exit_code=N           fail every call with N, doing nothing
//   schtasks.<verb>.exit_code=N    the same for one verb (run, end, query,
//                                  create, delete, change)
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "core/support/handles_win.hpp"
#include "fake_support.hpp"

namespace {

using qw::lab::iequals;
using qw::lab::to_utf8;

std::wstring folder() { return qw::lab::lab_folder(); }

// A file that cannot be opened reads as an empty list, so a lab without tasks.txt simply has no
// tasks. split_lines keeps empty lines, and dropping them here stops /Query from listing a task
// without a name.
std::vector<std::wstring> read_lines(const std::wstring& path) {
  std::vector<std::wstring> lines;
  for (const auto& line : qw::lab::split_lines(qw::lab::read_file(path).value_or("")))
    if (!line.empty()) lines.push_back(qw::lab::to_wide(line));
  return lines;
}

// Replaces the whole file, so callers read the list, change it in memory and hand all of it back.
// An empty list leaves an empty file, which read_lines turns into an empty list again.
void write_lines(const std::wstring& path, const std::vector<std::wstring>& lines) {
  qw::ScopedFile file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  std::string data;
  for (const auto& line : lines) data += to_utf8(line) + "\n";
  DWORD written = 0;
  WriteFile(file.get(), data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
}

bool task_exists(const std::wstring& name) {
  auto tasks = read_lines(folder() + L"tasks.txt");
  return std::any_of(tasks.begin(), tasks.end(), [&](const auto& t) { return iequals(t, name); });
}

int not_found() {
  qw::lab::print_err("ERROR: The system cannot find the file specified.\r\n");
  return 1;
}

// The name only decides whether the run is allowed and what gets recorded; the program started is
// the same for every task.
int run_task(const std::wstring& name) {
  if (!task_exists(name)) return not_found();
  std::wstring line = L"\"" + folder() + L"sing-box.exe\" run -c config.json";
  // Detached and in its own process group, the child outlives this call and gets no Ctrl+C meant
  // for the caller's console. Handles are not inherited, or a caller reading this program's output
  // through a pipe would wait for the tunnel to end as well.
  auto started = qw::lab::start_process(line, DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, FALSE);
  if (!started) {
    qw::lab::print_err("ERROR: The task could not be started.\r\n");
    return 1;
  }
  // Closing the handle does not end the process; /End finds it again by its id.
  CloseHandle(started->process);
  // One line per run, such as "tun", a tab and 4120. A second run adds a second line, so one /End
  // ends both processes.
  qw::lab::append_line(folder() + L"task-pids.txt",
                       to_utf8(name) + "\t" + std::to_string(started->pid));
  qw::lab::print_out("SUCCESS: Attempted to run the scheduled task \"" + to_utf8(name) + "\".\r\n");
  return 0;
}

void end_process(DWORD pid) {
  // A recycled id must not take an unrelated process down with it.
  if (!iequals(qw::lab::image_name_of(pid), L"sing-box.exe")) return;
  // SYNCHRONIZE is there for the wait below, which fails on a handle opened with PROCESS_TERMINATE
  // alone.
  qw::ScopedHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
  if (!process) return;
  TerminateProcess(process.get(), 1);
  // TerminateProcess only starts the ending, so this waits until the process is gone before
  // success is reported, but for 5 seconds at most.
  WaitForSingleObject(process.get(), 5000);
}

// Lines of other tasks and lines without a tab are written back; those of this task are dropped
// even when their process had already ended. A known task with nothing running also reports
// success.
int end_task(const std::wstring& name) {
  if (!task_exists(name)) return not_found();
  std::wstring pids_path = folder() + L"task-pids.txt";
  std::vector<std::wstring> kept;
  for (const auto& line : read_lines(pids_path)) {
    size_t tab = line.find(L'\t');
    // For "tun", a tab and 4120, tab is 3: the first three characters are the name and the number
    // is read from index 4.
    if (tab != std::wstring::npos && iequals(line.substr(0, tab), name))
      end_process(static_cast<DWORD>(std::wcstoul(line.c_str() + tab + 1, nullptr, 10)));
    else
      kept.push_back(line);
  }
  write_lines(pids_path, kept);
  qw::lab::print_out("SUCCESS: The scheduled task \"" + to_utf8(name) +
                     "\" was terminated successfully.\r\n");
  return 0;
}

// An empty name lists every task. The status is fixed text and does not depend on task-pids.txt.
int query_task(const std::wstring& name) {
  auto tasks = read_lines(folder() + L"tasks.txt");
  std::string out = "\r\nFolder: \\\r\nTaskName                                 Next Run Time          Status\r\n"
                    "======================================== ====================== ===============\r\n";
  bool any = false;
  for (const auto& task : tasks) {
    if (!name.empty() && !iequals(task, name)) continue;
    out += to_utf8(task) + "                                 N/A                    Ready\r\n";
    any = true;
  }
  // Without a name an empty list is still a success that prints just the header.
  if (!any && !name.empty()) return not_found();
  qw::lab::print_out(out);
  return 0;
}

int create_task(const std::wstring& name, bool force) {
  auto tasks = read_lines(folder() + L"tasks.txt");
  bool exists = std::any_of(tasks.begin(), tasks.end(), [&](const auto& t) { return iequals(t, name); });
  if (exists && !force) {
    qw::lab::print_err("ERROR: Cannot create a file when that file already exists.\r\n");
    return 1;
  }
  // With /F an existing entry stays as it is, old spelling included, so a name is never added
  // twice.
  if (!exists) tasks.push_back(name);
  write_lines(folder() + L"tasks.txt", tasks);
  qw::lab::print_out("SUCCESS: The scheduled task \"" + to_utf8(name) +
                     "\" has successfully been created.\r\n");
  return 0;
}

int delete_task(const std::wstring& name) {
  auto tasks = read_lines(folder() + L"tasks.txt");
  auto it = std::find_if(tasks.begin(), tasks.end(), [&](const auto& t) { return iequals(t, name); });
  if (it == tasks.end()) return not_found();
  tasks.erase(it);
  write_lines(folder() + L"tasks.txt", tasks);
  qw::lab::print_out("SUCCESS: The scheduled task \"" + to_utf8(name) +
                     "\" was successfully deleted.\r\n");
  return 0;
}

struct Request {
  std::string verb;  // lower case without the slash
  std::wstring task;
  bool force = false;
};

// The first slash word that is neither /TN with a value nor /F becomes the verb, and later ones
// such as /SC are ignored. "/Create /TN tun /F" gives create, tun and true, while "/SC ONCE
// /Create" would give sc.
Request parse(const std::vector<std::wstring>& args) {
  Request r;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::wstring& a = args[i];
    if (iequals(a, L"/TN") && i + 1 < args.size()) {
      r.task = args[++i];
    } else if (iequals(a, L"/F")) {
      r.force = true;
    } else if (r.verb.empty() && a.size() > 1 && a[0] == L'/') {
      // The verb becomes part of a lab.conf key, so it is kept to ASCII; the test also keeps
      // tolower within the range it accepts.
      for (wchar_t c : a.substr(1)) r.verb += static_cast<char>(c < 128 ? std::tolower(c) : '?');
    }
  }
  return r;
}

}  // namespace

int wmain() {
  qw::lab::log_call(L"schtasks");
  Request request = parse(qw::lab::arguments());
  auto conf = qw::lab::read_conf();
  // The delay comes before the failure check, so a call set to fail is slow too.
  Sleep(static_cast<DWORD>(qw::lab::conf_int(conf, "schtasks.delay_ms", 0)));
  // The verb's own key wins over the general one: with schtasks.exit_code=1 and
  // schtasks.query.exit_code=0, /Query works while the other verbs fail.
  long long fail = qw::lab::conf_int(conf, "schtasks." + request.verb + ".exit_code",
                                     qw::lab::conf_int(conf, "schtasks.exit_code", 0));
  if (fail != 0) {
    qw::lab::print_err("ERROR: Access is denied.\r\n");
    return static_cast<int>(fail);
  }
  if (request.verb == "run") return run_task(request.task);
  if (request.verb == "end") return end_task(request.task);
  if (request.verb == "query") return query_task(request.task);
  if (request.verb == "create") return create_task(request.task, request.force);
  if (request.verb == "delete") return delete_task(request.task);
  // Changes nothing and prints nothing on success; only the existence of the task is checked.
  if (request.verb == "change") return task_exists(request.task) ? 0 : not_found();
  qw::lab::print_err("ERROR: Invalid argument/option.\r\n");
  return 1;
}
