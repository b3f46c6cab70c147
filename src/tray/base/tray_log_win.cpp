#include "tray/base/tray_log_win.hpp"

#include <windows.h>

#include <string>

#include "core/domain/state_files_win.hpp"
#include "core/support/handles_win.hpp"
#include "core/support/named_lock.hpp"
#include "core/support/named_lock_win.hpp"
#include "tray/base/tray_constants.hpp"
#include "tray/base/tray_log.hpp"

namespace qw {
namespace {

// Held around each append by every process that logs to this folder (the
// tray, a doctor run beside it, the one-shot switches), so that only one
// of them moves the log aside when it is full. An append takes moments; a
// holder that does not let go within this long is passed by: the line is
// appended all the same, and the log is moved aside only when it is still
// full as its path shows it (a process that moved it meanwhile made it new).
constexpr const wchar_t* LOG_MUTEX_NAME = L"QuillonTrayLog";
constexpr DWORD LOG_MUTEX_WAIT_MS = 200;
// About 20 ms in all: a PANIC does not wait on another thread's lock.
constexpr int PANIC_LOCK_TRIES = 20;

const std::wstring& log_path() {
  static const std::wstring path = child_path(exe_dir(), TRAY_LOG_FILE);
  return path;
}

const std::wstring& old_log_path() {
  static const std::wstring path =
      child_path(exe_dir(), std::string(TRAY_LOG_FILE) + TRAY_LOG_OLD_SUFFIX);
  return path;
}

struct LogMutex {
  DWORD error = ERROR_SUCCESS;
  HANDLE handle = create_named_lock(LOG_MUTEX_NAME, error);
};

const LogMutex& log_mutex() {
  static const LogMutex mutex;
  return mutex;
}

std::atomic<bool> log_lock_reported{false};

// The line to write first when the lock was not had, the first time only;
// written by the append itself, which cannot log through tray_log.
std::string lock_trouble_once(const NamedLockHold& hold) {
  if (hold.held() || log_lock_reported.exchange(true)) return {};
  const LogMutex& mutex = log_mutex();
  const std::string trouble = mutex.handle == nullptr ? lock_unavailable_text(mutex.error)
                                                      : lock_busy_text(LOG_MUTEX_WAIT_MS);
  return format_log_line(unix_now(), "[tray] " + lock_trouble_line("QuillonTrayLog", trouble,
                                                                  "lines are appended without it"));
}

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

std::uint64_t size_by_path() {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(log_path().c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// With the mutex held no other process appends meanwhile and the open
// file's size tells. Without it another may have moved the file this one
// opened: then only the path's size counts, or the full log it moved
// aside would be replaced by the fresh one.
void move_aside_when_full(ScopedFile& file, std::size_t adding, bool locked) {
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart == 0 ||
      static_cast<std::uint64_t>(size.QuadPart) + adding <= TRAY_LOG_CAP_BYTES) {
    return;
  }
  if (!locked && size_by_path() + adding <= TRAY_LOG_CAP_BYTES) return;
  file.reset();
  // Every appender shares deleting; a reader that does not keeps the log in
  // place until it lets go, and a later append moves it.
  ::MoveFileExW(log_path().c_str(), old_log_path().c_str(), MOVEFILE_REPLACE_EXISTING);
  file = open_log();
}

void append(std::string lines) {
  const NamedLockHold hold(log_mutex().handle, LOG_MUTEX_WAIT_MS);
  lines.insert(0, lock_trouble_once(hold));
  // Append mode puts every write at the end, so even a writer that passed
  // the mutex by never overwrites another's line.
  ScopedFile file = open_log();
  if (file) move_aside_when_full(file, lines.size(), hold.held());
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

// The held count before the PANIC itself, which ends the process. The
// thread that faulted may be the one holding the lock, inside this very
// file: the lock is tried for a moment, never waited on, and without it
// the PANIC goes alone.
void log_panic(std::string_view message) {
  Repeats& r = repeats();
  std::string lines;
  for (int attempt = 0; attempt < PANIC_LOCK_TRIES; ++attempt) {
    if (::TryAcquireSRWLockExclusive(&r.lock)) {
      lines = held_repeat_line(r.run);
      ::ReleaseSRWLockExclusive(&r.lock);
      break;
    }
    ::Sleep(1);
  }
  append(lines + format_log_line(unix_now(), message));
}

}  // namespace

void flush_tray_log() {
  Repeats& r = repeats();
  const ExclusiveHold hold(r.lock);
  const std::string line = held_repeat_line(r.run);
  if (!line.empty()) append(line);
}

void tray_log(std::string_view message) {
  // A PANIC is never counted: it is the last line of the process.
  if (message.substr(0, 7) == "PANIC: ") {
    log_panic(message);
    return;
  }
  Repeats& r = repeats();
  const ExclusiveHold hold(r.lock);
  const std::string lines = lines_to_log(r.run, message, unix_now(), ::GetTickCount64());
  if (!lines.empty()) append(lines);
  if (r.run.held == 1) wake_flusher(r);
}

}  // namespace qw
