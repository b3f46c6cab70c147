// The suite's named mutexes, which every program of this user shares: the
// access list names this user and SYSTEM alone, and the mandatory label
// stops every lower integrity level from opening one at all, so that a
// sandboxed process of the same user can neither hold a lock nor wait on it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qw {

// The descriptor a lock is made with, for this user's SID ("S-1-…"). The
// label's policy names every kind of access (no read, write or execute up):
// a mutex's wait right, SYNCHRONIZE, counts as execute and would pass a
// label that forbids writing alone.
std::string named_lock_sddl(std::string_view user_sid);

// What opening an existing lock asks for: waiting on it and releasing it,
// nothing more (SYNCHRONIZE | MUTEX_MODIFY_STATE).
inline constexpr std::uint32_t NAMED_LOCK_RIGHTS = 0x00100000u | 0x0001u;

// The line a program logs, once, when it goes on without a lock:
// "lock {name} {trouble}; {meanwhile}".
std::string lock_trouble_line(std::string_view name, std::string_view trouble,
                              std::string_view meanwhile);
// The troubles: it could not be made or opened, or another process held it.
std::string lock_unavailable_text(unsigned long error);
std::string lock_busy_text(unsigned long wait_ms);

}  // namespace qw
