// The system's process list in one call (NtQuerySystemInformation), into a
// buffer that is kept and grown across refreshes. Only the processes of this
// program's own session count, and a sing-box.exe that a task runs in the
// services' session: another user's sing-box.exe or claude.exe is not this
// user's tunnel or app.
#pragma once

#include <cstdint>
#include <vector>

#include "core/support/process_entry.hpp"

namespace qw {

class ProcessSnapshot {
 public:
  // Reads the list anew; false (and no entries) when it cannot be read. The
  // entries, and the names they point to, live until the next refresh.
  bool refresh();
  const std::vector<ProcessEntry>& entries() const { return entries_; }

 private:
  // 8-byte units: the system writes 8-byte fields into the records.
  std::vector<std::uint64_t> buffer_;
  std::vector<ProcessEntry> entries_;
};

}  // namespace qw
