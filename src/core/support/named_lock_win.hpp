// Making, opening and holding the suite's named mutexes (named_lock.hpp),
// and telling once per process when one cannot be had.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <string_view>

namespace qw {

// Makes the lock with named_lock_sddl, or opens the existing one with
// NAMED_LOCK_RIGHTS only; null when neither works (also when the descriptor
// cannot be built: a lock open to anyone is no lock), with the system's
// error in error.
HANDLE create_named_lock(const wchar_t* name, DWORD& error);

// The lock held for a scope, waited on for at most wait_ms. A null lock is
// never held.
class NamedLockHold {
 public:
  NamedLockHold(HANDLE lock, DWORD wait_ms);
  ~NamedLockHold();
  NamedLockHold(const NamedLockHold&) = delete;
  NamedLockHold& operator=(const NamedLockHold&) = delete;

  bool held() const { return held_; }
  // Its last holder ended inside it.
  bool abandoned() const { return abandoned_; }

 private:
  HANDLE lock_;
  bool held_ = false;
  bool abandoned_ = false;
};

// Where the lines about locks go: the tray sets its log. Unset, they go
// nowhere. Set once, before any lock is used.
using LockReporter = void (*)(std::string_view line);
void set_lock_reporter(LockReporter reporter);
// Hands line to the reporter the first time for this flag, never again.
void report_lock_trouble_once(std::atomic<bool>& reported, const std::string& line);

}  // namespace qw
