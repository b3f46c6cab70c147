#include "core/domain/process_snapshot.hpp"

#include <algorithm>

#include "core/domain/suite_names.hpp"

namespace qw {

std::optional<std::vector<ProcessEntry>> own_session_entries(const std::vector<ProcessEntry>& all,
                                                             std::uint32_t own_pid) {
  const auto own = std::find_if(all.begin(), all.end(),
                                [own_pid](const ProcessEntry& e) { return e.pid == own_pid; });
  if (own == all.end()) return std::nullopt;
  std::vector<ProcessEntry> entries;
  for (const ProcessEntry& entry : all) {
    if (entry.pid == 0) continue;
    // A tunnel task that runs as SYSTEM, or whether the user is signed in or
    // not, starts sing-box in the services' session: the machine's tunnel,
    // so this user's too. Another user's desktop session is not.
    const bool machine_tunnel =
        entry.session == SERVICES_SESSION && image_is(entry.image, TUNNEL_IMAGE);
    if (entry.session == own->session || machine_tunnel) entries.push_back(entry);
  }
  return entries;
}

}  // namespace qw
