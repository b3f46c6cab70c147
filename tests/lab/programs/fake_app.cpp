// A matched app (built as claude.exe and node.exe): runs until ended, with any
// command line, and beats: heartbeat\<pid>.txt counts up every 100 ms (lab.conf
// app.beat_ms, read at the start: benches time freezes to a finer beat), so a
// scenario tells a frozen process from a running one. heartbeat\<pid>.cmdline
// holds its command line. "--spawn=a.exe/b.exe" starts C:\lab\a.exe
// "--child-of=<pid> --spawn=b.exe" first (its children and theirs, as an app
// runs a shell that runs a tool); a name ending in "!" is started with
// "--then-end", which ends it once it started its own, as a shell that
// leaves a tool behind. "--spawn-delay=<ms>" starts them that long after
// its start (beating meanwhile), once the guard has seen it.
#include <string>

#include "core/support/handles_win.hpp"
#include "fake_support.hpp"

namespace {

constexpr long long DEFAULT_BEAT_MS = 100;
constexpr long long MIN_BEAT_MS = 1;
constexpr long long MAX_BEAT_MS = 60000;

DWORD beat_ms() {
  const long long ms = qw::lab::conf_int(qw::lab::read_conf(), "app.beat_ms", DEFAULT_BEAT_MS);
  return static_cast<DWORD>(ms < MIN_BEAT_MS || ms > MAX_BEAT_MS ? DEFAULT_BEAT_MS : ms);
}

// CREATE_ALWAYS empties the file first; OPEN_ALWAYS writes over it from the
// start, so a text of one length never reads as empty in between.
void write_over(const std::wstring& path, const std::string& text, DWORD disposition) {
  qw::ScopedFile file(CreateFileW(path.c_str(), GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  DWORD written = 0;
  WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// The beat counter in 20 digits: every beat writes the same length over the
// last one, so a scenario reading it at 10 ms beats never meets a file
// emptied for the next write.
std::string counter_text(unsigned long long beat) {
  std::string digits = std::to_string(beat);
  return std::string(20 - digits.size(), '0') + digits;
}

constexpr std::wstring_view SPAWN = L"--spawn=";
constexpr std::wstring_view THEN_END = L"--then-end";
constexpr std::wstring_view SPAWN_DELAY = L"--spawn-delay=";

// How long after its start the chains are started.
ULONGLONG spawn_delay_ms() {
  for (const std::wstring& argument : qw::lab::arguments()) {
    if (argument.rfind(SPAWN_DELAY, 0) == 0) return _wtoi64(argument.c_str() + SPAWN_DELAY.size());
  }
  return 0;
}

// Starts the first program of the chain with the rest of it.
void spawn_chain(const std::wstring& chain) {
  const std::size_t slash = chain.find(L'/');
  std::wstring first = chain.substr(0, slash);
  const bool then_end = !first.empty() && first.back() == L'!';
  if (then_end) first.pop_back();
  if (first.empty()) return;
  std::wstring line = L"\"" + qw::lab::lab_folder() + first + L"\" --child-of=" +
                      std::to_wstring(GetCurrentProcessId());
  if (then_end) line += L" " + std::wstring(THEN_END);
  if (slash != std::wstring::npos) line += L" " + std::wstring(SPAWN) + chain.substr(slash + 1);
  // No console window, as an app runs its tools: one would cover the tray's
  // icon.
  if (const auto started = qw::lab::start_process(line, CREATE_NO_WINDOW, false)) {
    CloseHandle(started->process);
  }
}

// Starts each "--spawn=" chain; true when this process is to end then.
bool spawn_children() {
  bool then_end = false;
  for (const std::wstring& argument : qw::lab::arguments()) {
    if (argument == THEN_END) then_end = true;
    if (argument.rfind(SPAWN, 0) == 0) spawn_chain(argument.substr(SPAWN.size()));
  }
  return then_end;
}

}  // namespace

int wmain() {
  std::wstring image(MAX_PATH, L'\0');
  image.resize(GetModuleFileNameW(nullptr, image.data(), MAX_PATH));
  size_t slash = image.find_last_of(L"\\/");
  if (slash != std::wstring::npos) image = image.substr(slash + 1);
  size_t dot = image.rfind(L'.');
  qw::lab::log_call(image.substr(0, dot).c_str());

  const DWORD pause = beat_ms();
  std::wstring base = qw::lab::lab_folder() + L"heartbeat\\" + std::to_wstring(GetCurrentProcessId());
  write_over(base + L".cmdline", qw::lab::to_utf8(GetCommandLineW()), CREATE_ALWAYS);
  const ULONGLONG started = GetTickCount64();
  const ULONGLONG delay = spawn_delay_ms();
  bool spawned = false;
  for (unsigned long long beat = 1;; ++beat) {
    if (!spawned && GetTickCount64() - started >= delay) {
      spawned = true;
      if (spawn_children()) return 0;
    }
    write_over(base + L".txt", counter_text(beat), OPEN_ALWAYS);
    Sleep(pause);
  }
}
