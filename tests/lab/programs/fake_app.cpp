// A matched app (built as claude.exe and node.exe): runs until ended, with any
// command line, and beats: heartbeat\<pid>.txt counts up every 100 ms (lab.conf
// app.beat_ms, read at the start: benches time freezes to a finer beat), so a
// scenario tells a frozen process from a running one. heartbeat\<pid>.cmdline
// holds its command line.
#include <string>

#include "core/handles_win.hpp"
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
  for (unsigned long long beat = 1;; ++beat) {
    write_over(base + L".txt", counter_text(beat), OPEN_ALWAYS);
    Sleep(pause);
  }
}
