/*
 * Turns a process list into the entries that descendant linking works on, and reduces the job's
 * member ids to processes of that same list, putting both to the same never_linked test with this
 * process's own id.
 */
#include "tray/apps/app_trees_win.hpp"

#include "tray/apps/app_job_win.hpp"

namespace qw {

std::vector<TreeEntry> tree_entries(const std::vector<ProcessEntry>& entries) {
  const auto own = static_cast<std::uint32_t>(::GetCurrentProcessId());
  std::vector<TreeEntry> tree;
  tree.reserve(entries.size());
  for (const ProcessEntry& entry : entries) {
    tree.push_back({{entry.pid, entry.created}, entry.parent,
                    never_linked(entry.image, entry.pid, entry.parent, own)});
  }
  return tree;
}

std::uint64_t system_time_now() {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  // The high half is widened before the shift, as shifting a 32-bit value by 32 bits is undefined.
  return (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

std::vector<ProcessKey> listed_job_members(const std::vector<ProcessEntry>& entries) {
  const auto own = static_cast<std::uint32_t>(::GetCurrentProcessId());
  std::vector<ProcessKey> members;
  for (const std::uint32_t pid : app_job_members()) {
    const ProcessEntry* latest = nullptr;
    for (const ProcessEntry& entry : entries) {
      // Where an id is listed twice, created at 100 and at 200, the entry of 200 wins.
      if (entry.pid == pid && (latest == nullptr || entry.created > latest->created)) latest = &entry;
    }
    if (latest != nullptr && !never_linked(latest->image, latest->pid, latest->parent, own)) {
      members.push_back({latest->pid, latest->created});
    }
  }
  return members;
}

}  // namespace qw
