// The processes the auto-enable holds frozen. They are frozen when it starts
// (and apps found while it verifies, or after it failed in the same off
// period, join them), thawed together once the exit IP is the pinned one,
// and otherwise let go, still frozen, at the next reset pass.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/mutex.hpp"
#include "tray/guard/freeze_phase.hpp"
#include "tray/guard/freeze_win.hpp"

namespace qw {

struct FreezeSession {
  // Guards held and every change of phase.
  Mutex lock;
  // Written by: the auto-enable worker (its own ids; thawed and emptied when
  // verified) and the guard thread (apps that join; let go at a reset pass).
  FrozenProcesses held;
  // Changed under lock by: auto_enable (Verifying) and its worker (Verified,
  // Failed), the guard's reset pass (None). Read without the lock by: the
  // guard pass.
  std::atomic<FreezePhase> phase{FreezePhase::None};
};

// The process's one session.
FreezeSession& freeze_session();

// auto_enable, before its worker starts: Verifying. Returns the phase before.
FreezePhase begin_freeze_session(FreezeSession& session);
// The worker could not start: back to before.
void cancel_freeze_session(FreezeSession& session, FreezePhase previous);
// Freezes the ids not held yet (suspend_processes confirms each); only while
// Verifying or Failed. False when the session takes none.
bool freeze_into_session(FreezeSession& session, const std::vector<std::uint32_t>& ids);
// The ids of the processes held.
std::vector<std::uint32_t> held_ids(FreezeSession& session);
// ids without those held.
std::vector<std::uint32_t> drop_frozen(FreezeSession& session, std::vector<std::uint32_t> ids);
// The worker's end: verified thaws everything held (Verified); otherwise it
// stays frozen (Failed). Returns how many processes were held.
std::size_t finish_freeze_session(FreezeSession& session, bool verified);
// Reset pass: a finished session lets go of its handles (what is frozen
// stays so) and ends; one that still verifies is left to its worker.
void end_finished_freeze_session(FreezeSession& session);

}  // namespace qw
