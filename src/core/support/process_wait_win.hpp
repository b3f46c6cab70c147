// Waiting until any of a list of processes ends, with other objects (a
// folder watch, an event) waited on beside them.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/support/handles_win.hpp"

namespace qw {

// The listed processes opened to be waited on, with SYNCHRONIZE alone.
// unwaitable: the ids whose end no wait can show, one that could not be
// opened (a process run as SYSTEM denies a standard user SYNCHRONIZE) or
// one that ended but is still listed, which would end every wait at once.
// left_out: how many running ones came past room and were not kept, as one
// wait takes at most MAXIMUM_WAIT_OBJECTS handles in all.
struct ProcessWaits {
  std::vector<ScopedHandle> owned;
  std::vector<HANDLE> handles;  // owned's, in the same order
  std::vector<std::uint32_t> unwaitable;
  std::size_t left_out = 0;
};

ProcessWaits open_process_waits(const std::vector<std::uint32_t>& pids, std::size_t room);

enum class WaitEnd : std::uint8_t {
  ProcessEnded,     // waits.handles[index] ended
  ObjectSignalled,  // others[index] was signalled
  TimedOut,
  Failed,           // the wait failed, or a mutex among the others was abandoned
};

struct WaitResult {
  WaitEnd end;
  std::size_t index;  // for ProcessEnded and ObjectSignalled
};

// Waits up to timeout_ms until one of the processes ends or one of the other
// objects is signalled; one that ended since it was opened ends the wait at
// once, and the lowest index wins when several have. With nothing
// to wait on it sleeps timeout_ms and times out. More than
// MAXIMUM_WAIT_OBJECTS handles in all fail at once, as the system's wait
// would; open_process_waits with room to spare for the others keeps below it.
WaitResult wait_for_any_exit(const ProcessWaits& waits, std::span<const HANDLE> others,
                             DWORD timeout_ms);

}  // namespace qw
