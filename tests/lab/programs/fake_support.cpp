/*
 * Wraps plain Win32 calls for files, settings, output and processes so that the fakes need little
 * code of their own. Text is UTF-8 in files and output but UTF-16 in paths and command lines, and
 * to_utf8 and to_wide convert between the two. Settings pass from read_file through split_lines
 * and trim into a map, which conf_text and conf_int query with a fallback. Writers drop their text
 * silently when the target cannot be opened, whereas readers and process helpers show failure in
 * their result. Nothing is cached between calls.
 */
#include "fake_support.hpp"

#include <tlhelp32.h>

#include <cstdlib>
#include <cwchar>

#include "core/support/handles_win.hpp"

namespace qw::lab {

// The first call only measures and the second fills the string. Lengths are passed explicitly, so
// no terminator is counted, and empty input returns early because the API rejects a length of
// zero.
std::string to_utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                              0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

// Measures and fills like to_utf8. With flags 0, malformed bytes become replacement characters
// instead of failing the conversion.
std::wstring to_wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::wstring lab_folder() { return L"C:\\lab\\"; }

// A failed read ends the loop like end of file, as happens when a pipe's writer closes, and what
// was read so far is returned. The handle stays open for its owner.
std::string read_all(HANDLE handle) {
  std::string data;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(handle, buf, sizeof buf, &got, nullptr) && got > 0) data.append(buf, got);
  return data;
}

// Sharing all access lets other programs write or delete the file meanwhile. An empty file gives
// an empty string, not nullopt.
std::optional<std::string> read_file(const std::wstring& path) {
  ScopedFile file(CreateFileW(path.c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  return read_all(file.get());
}

std::vector<std::string> split_lines(std::string_view data) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < data.size()) {
    size_t end = data.find('\n', pos);
    if (end == std::string_view::npos) end = data.size();
    std::string_view line = data.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    // Steps over the LF. After a last line without one, pos lands past the end and the loop stops.
    pos = end + 1;
  }
  return lines;
}

// Returns a view into the caller's text, which must outlive it.
static std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Splits at the first '=', so "a = b=c" gives key "a" and value "b=c". Lines without '=' are
// skipped, a repeated key keeps its last value, and an unreadable file gives an empty map.
Conf read_conf() {
  Conf conf;
  for (const auto& text : split_lines(read_file(lab_folder() + L"lab.conf").value_or(""))) {
    std::string_view line = text;
    size_t eq = line.find('=');
    if (eq != std::string_view::npos)
      conf[std::string(trim(line.substr(0, eq)))] = std::string(trim(line.substr(eq + 1)));
  }
  return conf;
}

// A key present with an empty value returns that empty text; conf_int takes the fallback there.
std::string conf_text(const Conf& conf, const std::string& key, const std::string& fallback) {
  auto it = conf.find(key);
  return it == conf.end() ? fallback : it->second;
}

// Leading digits count, so "250ms" gives 250, and text without a number gives 0 rather than the
// fallback.
long long conf_int(const Conf& conf, const std::string& key, long long fallback) {
  auto it = conf.find(key);
  if (it == conf.end() || it->second.empty()) return fallback;
  return std::strtoll(it->second.c_str(), nullptr, 10);
}

void write_file(const std::wstring& path, std::string_view data) {
  ScopedFile file(CreateFileW(path.c_str(), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  DWORD written = 0;
  WriteFile(file.get(), data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
}

// Append access alone makes each write land at the current end of the file, so fakes running at
// once do not overwrite each other's lines.
void append_line(const std::wstring& path, std::string_view line) {
  ScopedFile file(CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  // Line and LF go out in a single write, so another process cannot get in between them.
  std::string data(line);
  data += '\n';
  DWORD written = 0;
  WriteFile(file.get(), data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
}

void log_call(const wchar_t* tool) {
  append_line(lab_folder() + L"logs\\" + tool + L".log", to_utf8(GetCommandLineW()));
}

static void write_handle(DWORD which, std::string_view text) {
  HANDLE h = GetStdHandle(which);
  // A process started without a console or redirection may have no such handle; its text is
  // dropped.
  if (!h || h == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void print_out(std::string_view text) { write_handle(STD_OUTPUT_HANDLE, text); }
void print_err(std::string_view text) { write_handle(STD_ERROR_HANDLE, text); }

std::optional<Started> start_process(const std::wstring& command_line, DWORD flags,
                                     bool inherit_handles) {
  // CreateProcessW may modify the command line in place, so it gets a writable copy.
  std::wstring buffer = command_line;
  buffer.push_back(L'\0');
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, inherit_handles, flags, nullptr,
                      nullptr, &si, &pi))
    return std::nullopt;
  CloseHandle(pi.hThread);
  // The process handle passes to the caller, who must close it.
  return Started{pi.hProcess, pi.dwProcessId};
}

DWORD run_and_wait(const std::wstring& command_line, DWORD flags, bool inherit_handles) {
  auto started = start_process(command_line, flags, inherit_handles);
  if (!started) return 0xFFFFFFFF;
  ScopedHandle process(started->process);
  WaitForSingleObject(process.get(), INFINITE);
  // Keeps the failure value if the exit code cannot be read.
  DWORD code = 0xFFFFFFFF;
  GetExitCodeProcess(process.get(), &code);
  return code;
}

// The .armed file is written before the first check, so a scenario that sees it knows the program
// is up. A trigger that already exists returns at once; otherwise the wait has no time limit.
void wait_for_trigger(const std::wstring& trigger) {
  append_line(trigger + L".armed", "armed");
  while (GetFileAttributesW(trigger.c_str()) == INVALID_FILE_ATTRIBUTES) Sleep(10);
}

// Ordinal comparison makes the result independent of the user's locale.
bool iequals(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() &&
         CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::vector<ProcessEntry> process_snapshot() {
  std::vector<ProcessEntry> entries;
  ScopedSnapshot snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snap) return entries;
  PROCESSENTRY32W e{};
  // Process32FirstW fails unless dwSize is set.
  e.dwSize = sizeof e;
  for (BOOL ok = Process32FirstW(snap.get(), &e); ok; ok = Process32NextW(snap.get(), &e)) {
    entries.push_back({e.th32ProcessID, e.th32ParentProcessID, e.szExeFile});
  }
  return entries;
}

// Empty also when the process is gone or may not be opened, so a caller comparing names treats it
// as no match.
std::wstring image_name_of(DWORD pid) {
  ScopedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return {};
  std::wstring path(32768, L'\0');
  DWORD size = static_cast<DWORD>(path.size());
  if (!QueryFullProcessImageNameW(process.get(), 0, path.data(), &size)) return {};
  // size now holds the length without the terminator, so this cuts the unused rest of the buffer.
  path.resize(size);
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace qw::lab
