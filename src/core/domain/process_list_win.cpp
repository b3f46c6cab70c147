/*
 * Answers lookups by image name, each call from a ProcessSnapshot of its own, so two calls in a
 * row may see different processes. snapshot_pids_by_image does the matching; the two functions
 * after it differ in how they fold a failed snapshot into their result.
 */
#include "core/domain/process_list_win.hpp"

#include <windows.h>

#include "core/domain/process_snapshot_win.hpp"
#include "core/support/text.hpp"

namespace qw {

bool walk_processes(const std::function<bool(const std::string& image, std::uint32_t pid)>& visit) {
  ProcessSnapshot snapshot;
  if (!snapshot.refresh()) return false;
  for (const ProcessEntry& entry : snapshot.entries()) {
    // A stop asked for by visit still ends in true: false is kept for a snapshot that failed.
    if (!visit(wide_to_utf8(entry.image), entry.pid)) break;
  }
  return true;
}

std::optional<std::vector<std::uint32_t>> snapshot_pids_by_image(std::string_view image) {
  ProcessSnapshot snapshot;
  if (!snapshot.refresh()) return std::nullopt;
  std::vector<std::uint32_t> pids;
  for (const ProcessEntry& entry : snapshot.entries()) {
    if (image_is(entry.image, image)) pids.push_back(entry.pid);
  }
  return pids;
}

std::vector<std::uint32_t> find_pids_by_image(std::string_view image) {
  return snapshot_pids_by_image(image).value_or(std::vector<std::uint32_t>{});
}

bool any_process_with_image(std::string_view image) {
  const auto pids = snapshot_pids_by_image(image);
  return pids && !pids->empty();
}

}  // namespace qw
