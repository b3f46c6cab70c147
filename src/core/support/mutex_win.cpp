#include "core/support/mutex.hpp"

#include <windows.h>

namespace qw {

static_assert(sizeof(SRWLOCK) == sizeof(void*), "an SRWLOCK is one pointer");

void Mutex::lock() { ::AcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&srw_)); }
void Mutex::unlock() { ::ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&srw_)); }

}  // namespace qw
