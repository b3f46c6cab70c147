#include "tray/apps/pid_file.hpp"

#include <algorithm>
#include <limits>

#include "core/support/text.hpp"

namespace qw {
namespace {

bool parse_pid(std::string_view line, std::uint32_t& pid) {
  long long value = 0;
  if (!parse_i64(line, false, value)) return false;
  if (value > std::numeric_limits<std::uint32_t>::max()) return false;
  pid = static_cast<std::uint32_t>(value);
  return true;
}

}  // namespace

std::vector<std::uint32_t> parse_pid_file(std::string_view text) {
  std::vector<std::uint32_t> pids;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::uint32_t pid = 0;
    if (parse_pid(trim(line), pid)) pids.push_back(pid);
  }
  return pids;
}

std::vector<std::uint32_t> merge_detected(std::vector<std::uint32_t> claude_ids,
                                          const std::vector<std::uint32_t>& file_ids) {
  claude_ids.insert(claude_ids.end(), file_ids.begin(), file_ids.end());
  std::sort(claude_ids.begin(), claude_ids.end());
  claude_ids.erase(std::unique(claude_ids.begin(), claude_ids.end()), claude_ids.end());
  return claude_ids;
}

}  // namespace qw
