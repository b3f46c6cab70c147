#include <windows.h>

#include <string>

#include "core/handles_win.hpp"
#include "core/state_files.hpp"
#include "tray/base/tray_constants.hpp"
#include "tray/base/tray_log.hpp"
#include "tray/base/tray_log_win.hpp"

namespace qw {
namespace {

// Held around each append by every process that logs to this folder (the
// tray, a doctor run beside it, the one-shot switches), so that only one
// of them moves the log aside when it is full. An append takes moments; a
// holder that does not let go within this long is passed by: the line is
// appended all the same, the log is not moved aside this time.
constexpr const wchar_t* LOG_MUTEX_NAME = L"QuillonTrayLog";
constexpr DWORD LOG_MUTEX_WAIT_MS = 200;

const std::wstring& log_path() {
  static const std::wstring path = child_path(exe_dir(), TRAY_LOG_FILE);
  return path;
}

const std::wstring& old_log_path() {
  static const std::wstring path =
      child_path(exe_dir(), std::string(TRAY_LOG_FILE) + TRAY_LOG_OLD_SUFFIX);
  return path;
}

HANDLE log_mutex() {
  static const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, LOG_MUTEX_NAME);
  return mutex;
}

// The log mutex for one append, released on every way out.
class LogMutexHold {
 public:
  LogMutexHold() : mutex_(log_mutex()) {
    const DWORD waited = mutex_ ? ::WaitForSingleObject(mutex_, LOG_MUTEX_WAIT_MS) : WAIT_FAILED;
    owned_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
  }
  ~LogMutexHold() {
    if (owned_) ::ReleaseMutex(mutex_);
  }
  LogMutexHold(const LogMutexHold&) = delete;
  LogMutexHold& operator=(const LogMutexHold&) = delete;
  bool owned() const { return owned_; }

 private:
  HANDLE mutex_;
  bool owned_ = false;
};

// An SRW lock held exclusively for a scope.
class ExclusiveHold {
 public:
  explicit ExclusiveHold(SRWLOCK& lock) : lock_(lock) { ::AcquireSRWLockExclusive(&lock_); }
  ~ExclusiveHold() { ::ReleaseSRWLockExclusive(&lock_); }
  ExclusiveHold(const ExclusiveHold&) = delete;
  ExclusiveHold& operator=(const ExclusiveHold&) = delete;

 private:
  SRWLOCK& lock_;
};

ScopedFile open_log() {
  return ScopedFile(::CreateFileW(log_path().c_str(), FILE_APPEND_DATA,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Only with the mutex held: no other process appends meanwhile.
void move_aside_when_full(ScopedFile& file, std::size_t adding) {
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart == 0 ||
      static_cast<std::uint64_t>(size.QuadPart) + adding <= TRAY_LOG_CAP_BYTES) {
    return;
  }
  file.reset();
  // Every appender shares deleting; a reader that does not keeps the log in
  // place until it lets go, and a later append moves it.
  ::MoveFileExW(log_path().c_str(), old_log_path().c_str(), MOVEFILE_REPLACE_EXISTING);
  file = open_log();
}

void append(const std::string& lines) {
  const LogMutexHold hold;
  // Append mode puts every write at the end, so even a writer that passed
  // the mutex by never overwrites another's line.
  ScopedFile file = open_log();
  if (file && hold.owned()) move_aside_when_full(file, lines.size());
  DWORD written = 0;
  if (file) ::WriteFile(file.get(), lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
}

// The repeats of the last message, shared by every thread that logs and the
// flusher thread, each of which holds lock while it reads or changes them
// (and while it appends, so that lines keep their order).
struct Repeats {
  SRWLOCK lock = SRWLOCK_INIT;
  RepeatRun run;
  HANDLE wake = nullptr;  // set once, under lock, when the flusher starts
};

Repeats& repeats() {
  static Repeats instance;
  return instance;
}

// Writes a held count once its run has ended, when no other message comes
// to write it first; started with the first repeat, lives with the process.
DWORD WINAPI flush_repeats(void*) {
  Repeats& r = repeats();
  for (;;) {
    DWORD wait = INFINITE;
    HANDLE wake = nullptr;
    {
      const ExclusiveHold hold(r.lock);
      const std::uint64_t now = ::GetTickCount64();
      const std::string line = due_repeat_line(r.run, now);
      if (!line.empty()) {
        append(line);
      } else if (r.run.held != 0) {
        wait = static_cast<DWORD>(r.run.last_ms + REPEAT_WINDOW_MS + 1 - now);
      }
      wake = r.wake;
    }
    ::WaitForSingleObject(wake, wait);
  }
}

// Under the lock.
void wake_flusher(Repeats& r) {
  if (r.wake == nullptr) {
    r.wake = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (r.wake == nullptr) return;
    const ScopedHandle thread(::CreateThread(nullptr, 0, flush_repeats, nullptr, 0, nullptr));
  }
  ::SetEvent(r.wake);
}

}  // namespace

void tray_log(std::string_view message) {
  // A PANIC may come from a thread that faulted inside this very function
  // with the lock held: it goes straight to the file, never counted.
  if (message.substr(0, 7) == "PANIC: ") {
    append(format_log_line(unix_now(), message));
    return;
  }
  Repeats& r = repeats();
  const ExclusiveHold hold(r.lock);
  const std::string lines = lines_to_log(r.run, message, unix_now(), ::GetTickCount64());
  if (!lines.empty()) append(lines);
  if (r.run.held == 1) wake_flusher(r);
}

}  // namespace qw
