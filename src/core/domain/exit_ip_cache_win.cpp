// The shared exit-IP cache and the tray's tunnel-change mark. Both programs
// write the cache under one named mutex, and only with an answer whose probe
// saw no change marked meanwhile: an answer from before the tunnel started
// or ended never outlives the change.
#include "core/domain/exit_ip_cache_win.hpp"

#include <windows.h>

#include "core/domain/probe_win.hpp"
#include "core/domain/state_files_win.hpp"
#include "core/support/file_io.hpp"
#include "core/support/handles_win.hpp"
#include "core/support/named_lock.hpp"
#include "core/support/named_lock_win.hpp"

namespace qw {
namespace {

constexpr const wchar_t* CACHE_MUTEX_NAME = L"QuillonExitIpCache";
// Held only across a file read and a write; a holder that hangs does not
// stop the lookups for more than this.
constexpr DWORD CACHE_LOCK_WAIT_MS = 2000;
constexpr int PROBE_ATTEMPTS = 3;

// The lock of the cache's files, made once and kept for the process's life;
// a null handle when it cannot be had at all, with the system's reason.
struct CacheMutex {
  DWORD error = ERROR_SUCCESS;
  HANDLE handle = create_named_lock(CACHE_MUTEX_NAME, error);
};

const CacheMutex& cache_mutex() {
  static const CacheMutex mutex;
  return mutex;
}

std::atomic<bool> cache_lock_reported{false};

// Without the lock nothing is read from the cache or written to it: a change
// could land between any look and the use of what it saw. Every lookup
// then probes, and the log tells why, once.
class CacheLock {
 public:
  CacheLock() : hold_(cache_mutex().handle, CACHE_LOCK_WAIT_MS) {
    if (hold_.held()) return;
    const CacheMutex& mutex = cache_mutex();
    const std::string trouble = mutex.handle == nullptr ? lock_unavailable_text(mutex.error)
                                                        : lock_busy_text(CACHE_LOCK_WAIT_MS);
    report_lock_trouble_once(cache_lock_reported,
                             lock_trouble_line("QuillonExitIpCache", trouble,
                                               "exit-IP lookups probe without the cache"));
  }

  bool held() const { return hold_.held(); }
  // Its last holder ended inside, perhaps between the mark and the delete.
  bool abandoned() const { return hold_.abandoned(); }

 private:
  NamedLockHold hold_;
};

NativePath mark_path() { return child_path(state_dir(), TUNNEL_CHANGE_FILE); }

std::uint64_t read_mark() {
  return parse_change_mark(read_text_file(mark_path(), ONE_VALUE_FILE_CAP).value_or(std::string()));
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
  }
  if (!lock.held() || lock.abandoned()) return std::nullopt;
  const auto text = read_text_file(path, ONE_VALUE_FILE_CAP);
  return text ? read_cache_entry(*text, unix_now(), max_age_secs, family) : std::nullopt;
}

using Probe = std::optional<std::string> (*)();

std::optional<ExitIpLookup> lookup_through(const NativePath& path, IpFamily family, Probe probe,
                                           std::uint64_t max_age_secs) {
  if (auto entry = fresh_entry(path, max_age_secs, family)) {
    return ExitIpLookup{std::move(entry->ip), entry->written, /*cached=*/true};
  }
  for (int attempt = 0; attempt < PROBE_ATTEMPTS; ++attempt) {
    const std::uint64_t mark = read_mark();
    const std::int64_t began = unix_now();
    std::optional<std::string> ip = probe();
    const CacheLock lock;
    if (read_mark() != mark) continue;  // the tunnel changed while it probed
    // Without the lock a change could land between the check and the write:
    // the answer counts for this caller only.
    if (lock.held()) write_file_whole(path, format_cache_line(began, ip));
    return ExitIpLookup{std::move(ip), began, /*cached=*/false};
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

std::uint64_t read_tunnel_change_mark() { return read_mark(); }

void mark_tunnel_change_in_cache() {
  const CacheLock lock;
  write_file_whole(mark_path(), std::to_string(next_change_mark(read_mark(), unix_now())));
  clear_cache(exit_ip_cache_path());
  clear_cache(exit_ipv6_cache_path());
}

}  // namespace qw
