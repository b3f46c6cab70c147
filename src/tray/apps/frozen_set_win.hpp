// The tray's one registry of frozen processes (the guard's, the
// auto-enable's and the tuning run's), on the handles each process was
// confirmed on. Kept in frozen-pids.txt beside the program as well: a
// suspended process stays suspended when the tray that froze it ends, and
// the next tray takes it back. Every function may be called from any thread.
#pragma once

#include <atomic>

#include <windows.h>

#include <cstddef>

#include "tray/apps/frozen_set.hpp"

namespace qw {

// Start-up, before the workers: the processes an earlier tray left frozen
// (still the same processes: id and creation time) are held again, until
// the next verified-on. Logs each one.
void take_back_frozen_processes();

Hold frozen_hold(const ProcessKey& key);
// Suspends the process on a duplicate of confirmed (a handle opened on it
// with PROCESS_SUSPEND_RESUME and SYNCHRONIZE) unless it is held already,
// and logs "suspended pid {pid} until tunnel is verified". Where
// frozen-pids.txt cannot be written it is not suspended (logged once per
// process): nothing would thaw it after the tray.
// descendant: in a matched app's tree, so no app of its own in the counts.
FreezeResult freeze_process(const ProcessKey& key, Hold hold, HANDLE confirmed,
                            bool descendant = false);
// Resumes a held process and forgets it; false when it was not held. With
// kept_by (the tuning run's flag, for the guard, whose view of it may be a
// moment old) set once the registry is reached, nothing is resumed: a run
// that began meanwhile froze its apps under the same lock.
bool thaw_process(const ProcessKey& key, const std::atomic<bool>* kept_by = nullptr);
// Resumes every held process; how many, and how many of them are apps.
ThawedCount thaw_all_frozen(const std::atomic<bool>* kept_by = nullptr);
std::size_t frozen_count(Hold hold);
// Forgets the held processes that ended meanwhile, and records the creation
// times their handles show where the list showed one not yet set.
void forget_ended_frozen();

}  // namespace qw
