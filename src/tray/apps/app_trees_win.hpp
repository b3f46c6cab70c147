// The process list as the linking of the matched apps' descendants sees it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "core/support/process_entry.hpp"
#include "tray/apps/process_tree.hpp"

namespace qw {

// The list's processes with their parents; the suite's programs, the
// tunnel, the tray and what the tray started marked as never linked.
std::vector<TreeEntry> tree_entries(const std::vector<ProcessEntry>& entries);
// The system's time in the creation times' units.
std::uint64_t system_time_now();
// The job's members as the list shows them (the latest process listed with
// each id), less those never linked. The job is read after the list: an id
// it names now, with the creation time the list showed, is the member when a
// handle confirms that time (open_listed_process); a member newer than the
// list has an id that the list showed with another time, or not at all.
std::vector<ProcessKey> listed_job_members(const std::vector<ProcessEntry>& entries);

}  // namespace qw
