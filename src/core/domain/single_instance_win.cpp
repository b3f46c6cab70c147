#include "core/domain/single_instance_win.hpp"

#include <windows.h>

namespace qw {

bool acquire_single_instance(const wchar_t* mutex_name) {
  // Deliberately never closed: holding the name for the process lifetime is
  // the whole point.
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, mutex_name);
  const DWORD error = ::GetLastError();
  (void)mutex;
  // A copy running elevated holds a mutex that a normal one may not open:
  // that is a copy running all the same.
  return error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED;
}

}  // namespace qw
