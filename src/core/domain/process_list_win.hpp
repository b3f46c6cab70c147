// Looking processes up by image name (whole name, ASCII case ignored). Only
// the processes of this program's own session are seen, and a sing-box.exe
// of the services' session.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

// Calls visit(image name, pid) for each entry of one process snapshot, in
// snapshot order, until visit returns false; false when the snapshot cannot
// be taken.
bool walk_processes(const std::function<bool(const std::string& image, std::uint32_t pid)>& visit);

std::vector<std::uint32_t> find_pids_by_image(std::string_view image);
// The same, but none when the process snapshot itself fails, for callers to
// whom "none running" and "could not look" mean different things.
std::optional<std::vector<std::uint32_t>> snapshot_pids_by_image(std::string_view image);
// Stops at the first match; false when the snapshot fails.
bool any_process_with_image(std::string_view image);

}  // namespace qw
