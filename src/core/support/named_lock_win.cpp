#include "core/support/named_lock_win.hpp"

#include <sddl.h>

#include "core/support/handles_win.hpp"
#include "core/support/named_lock.hpp"
#include "core/support/text.hpp"
#include "core/support/write_access_win.hpp"

namespace qw {
namespace {

std::atomic<LockReporter> lock_reporter{nullptr};

}  // namespace

HANDLE create_named_lock(const wchar_t* name, DWORD& error) {
  const auto user = current_user_sid();
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!user || !::ConvertStringSecurityDescriptorToSecurityDescriptorW(
                   utf8_to_wide(named_lock_sddl(*user)).c_str(), SDDL_REVISION_1, &descriptor,
                   nullptr)) {
    error = user ? ::GetLastError() : ERROR_INVALID_SID;
    return nullptr;
  }
  const ScopedLocalMemory owned(descriptor);
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  // An existing lock is opened with these rights alone, whoever made it.
  HANDLE lock = ::CreateMutexExW(&attributes, name, 0, NAMED_LOCK_RIGHTS);
  error = lock ? ERROR_SUCCESS : ::GetLastError();
  return lock;
}

NamedLockHold::NamedLockHold(HANDLE lock, DWORD wait_ms) : lock_(lock) {
  if (lock_ == nullptr) return;
  const DWORD got = ::WaitForSingleObject(lock_, wait_ms);
  held_ = got == WAIT_OBJECT_0 || got == WAIT_ABANDONED;
  abandoned_ = got == WAIT_ABANDONED;
}

NamedLockHold::~NamedLockHold() {
  if (held_) ::ReleaseMutex(lock_);
}

void set_lock_reporter(LockReporter reporter) { lock_reporter.store(reporter); }

void report_lock_trouble_once(std::atomic<bool>& reported, const std::string& line) {
  if (reported.exchange(true)) return;
  if (const LockReporter reporter = lock_reporter.load()) reporter(line);
}

}  // namespace qw
