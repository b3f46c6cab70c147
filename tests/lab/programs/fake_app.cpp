// A matched app (built as claude.exe and node.exe): runs until ended, with any
// command line, and beats: heartbeat\<pid>.txt counts up every 100 ms, so a
// scenario tells a frozen process from a running one. heartbeat\<pid>.cmdline
// holds its command line.
#include <string>

#include "core/handles_win.hpp"
#include "fake_support.hpp"

namespace {

constexpr DWORD BEAT_MS = 100;

void write_whole(const std::wstring& path, const std::string& text) {
  qw::ScopedFile file(CreateFileW(path.c_str(), GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  DWORD written = 0;
  WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

int wmain() {
  std::wstring image(MAX_PATH, L'\0');
  image.resize(GetModuleFileNameW(nullptr, image.data(), MAX_PATH));
  size_t slash = image.find_last_of(L"\\/");
  if (slash != std::wstring::npos) image = image.substr(slash + 1);
  size_t dot = image.rfind(L'.');
  qw::lab::log_call(image.substr(0, dot).c_str());

  std::wstring base = qw::lab::lab_folder() + L"heartbeat\\" + std::to_wstring(GetCurrentProcessId());
  write_whole(base + L".cmdline", qw::lab::to_utf8(GetCommandLineW()));
  for (unsigned long long beat = 1;; ++beat) {
    write_whole(base + L".txt", std::to_string(beat));
    Sleep(BEAT_MS);
  }
}
