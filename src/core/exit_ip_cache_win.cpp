// The shared exit-IP cache and the tray's tunnel-change mark. Both programs
// write the cache under one named mutex, and only with an answer whose probe
// saw no change marked meanwhile: an answer from before the tunnel started
// or ended never outlives the change.
#include <windows.h>

#include "core/exit_ip_cache.hpp"
#include "core/file_io.hpp"
#include "core/handles_win.hpp"
#include "core/probe.hpp"
#include "core/state_files.hpp"

namespace qw {
namespace {

constexpr const wchar_t* CACHE_MUTEX_NAME = L"QuillonExitIpCache";
// Held only across a file read and a write; a holder that hangs does not
// stop the lookups for more than this.
constexpr DWORD CACHE_LOCK_WAIT_MS = 2000;
constexpr int PROBE_ATTEMPTS = 3;

HANDLE cache_mutex() {
  // Kept for the process's life; null when it cannot be made (then writes
  // go unlocked, as older programs' always do).
  static const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, CACHE_MUTEX_NAME);
  return mutex;
}

class CacheLock {
 public:
  CacheLock() {
    const HANDLE mutex = cache_mutex();
    if (mutex == nullptr) {
      unlocked_ = true;
      return;
    }
    const DWORD got = ::WaitForSingleObject(mutex, CACHE_LOCK_WAIT_MS);
    held_ = got == WAIT_OBJECT_0 || got == WAIT_ABANDONED;
    abandoned_ = got == WAIT_ABANDONED;
  }
  ~CacheLock() {
    if (held_) ::ReleaseMutex(cache_mutex());
  }
  CacheLock(const CacheLock&) = delete;
  CacheLock& operator=(const CacheLock&) = delete;

  // A writer may write: the lock is held, or no program can take it.
  bool may_write() const { return held_ || unlocked_; }
  // Its last holder ended inside, perhaps between the mark and the delete.
  bool abandoned() const { return abandoned_; }

 private:
  bool held_ = false;
  bool unlocked_ = false;
  bool abandoned_ = false;
};

NativePath mark_path() { return child_path(state_dir(), TUNNEL_CHANGE_FILE); }

std::uint64_t read_mark() {
  return parse_change_mark(read_text_file(mark_path()).value_or(std::string()));
}

// Empties the cache. A reader that opened it without sharing delete (an
// older program, a scanner) makes the delete fail; cutting the file to
// nothing still works then, and an empty file is no entry.
void clear_cache(const NativePath& path) {
  if (::DeleteFileW(path.c_str())) return;
  const DWORD error = ::GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return;
  const ScopedFile file(::CreateFileW(path.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Read under the lock, so that the tray's delete never meets one of ours.
std::optional<CacheEntry> fresh_entry(const NativePath& path, std::uint64_t max_age_secs,
                                      IpFamily family) {
  const CacheLock lock;
  if (lock.abandoned()) {
    // Both, as the mark's writer does: either may be from before the change.
    clear_cache(exit_ip_cache_path());
    clear_cache(exit_ipv6_cache_path());
    return std::nullopt;
  }
  const auto text = read_text_file(path);
  return text ? read_cache_entry(*text, unix_now(), max_age_secs, family) : std::nullopt;
}

using Probe = std::optional<std::string> (*)();

std::optional<ExitIpLookup> lookup_through(const NativePath& path, IpFamily family, Probe probe,
                                           std::uint64_t max_age_secs) {
  if (auto entry = fresh_entry(path, max_age_secs, family)) {
    return ExitIpLookup{std::move(entry->ip), entry->written};
  }
  for (int attempt = 0; attempt < PROBE_ATTEMPTS; ++attempt) {
    const std::uint64_t mark = read_mark();
    std::optional<std::string> ip = probe();
    const CacheLock lock;
    if (read_mark() != mark) continue;  // the tunnel changed while it probed
    const std::int64_t now = unix_now();
    // Without the lock a change could land between the check and the write:
    // the answer counts for this caller only.
    if (lock.may_write()) write_file_whole(path, format_cache_line(now, ip));
    return ExitIpLookup{std::move(ip), now};
  }
  return std::nullopt;
}

}  // namespace

std::optional<ExitIpLookup> lookup_exit_ip(std::uint64_t max_age_secs) {
  return lookup_through(exit_ip_cache_path(), IpFamily::V4, probe_exit_ip, max_age_secs);
}

std::optional<ExitIpLookup> lookup_exit_ipv6(std::uint64_t max_age_secs) {
  return lookup_through(exit_ipv6_cache_path(), IpFamily::V6, probe_exit_ipv6, max_age_secs);
}

std::optional<std::string> cached_exit_ip(std::uint64_t max_age_secs) {
  auto lookup = lookup_exit_ip(max_age_secs);
  return lookup ? std::move(lookup->ip) : std::nullopt;
}

void mark_tunnel_change_in_cache() {
  const CacheLock lock;
  write_file_whole(mark_path(), std::to_string(next_change_mark(read_mark(), unix_now())));
  clear_cache(exit_ip_cache_path());
  clear_cache(exit_ipv6_cache_path());
}

}  // namespace qw
