// The tray's job object, a second net under the process list: each matched
// app the guard identifies joins it, and whatever the app starts from then
// on is a member from its first moment, before any list shows it, even once
// the process that started it ended. The list stays the source of truth.
// No kill-on-close: the tray's end must not end the user's apps. Breakaway
// stays allowed, so an app that asks for it (a browser engine's sandbox)
// runs as it would without the tray; the list still links such a child by
// its parent. Every function may be called from any thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace qw {

// Adds the process (a handle with PROCESS_SET_QUOTA | PROCESS_TERMINATE) to
// the job; false where the system refuses (before Windows 8 a process that
// is in a job already cannot join another).
bool join_app_job(HANDLE process);
// The ids of the job's processes now; empty when there is no job.
std::vector<std::uint32_t> app_job_members();

}  // namespace qw
