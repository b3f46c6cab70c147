// claude-pids.txt, which a PowerShell query outside the tray rewrites while
// the guard may be reading it. The guard reads it with read_text_file (valid
// UTF-8 or nothing); the parser gets raw bytes here, a superset of that.
// Oracle: a line reader of its own on std::from_chars.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "core/support/text.hpp"
#include "fuzz_support.hpp"
#include "tray/apps/pid_file.hpp"

namespace {

std::vector<std::uint32_t> reference_ids(std::string_view text) {
  std::vector<std::uint32_t> ids;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = qw::trim(line);
    if (!line.empty() && line.front() == '+') line.remove_prefix(1);
    if (line.empty() || !std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    std::uint64_t value = 0;
    const auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
    if (ec == std::errc() && value <= std::numeric_limits<std::uint32_t>::max()) {
      ids.push_back(static_cast<std::uint32_t>(value));
    }
  }
  return ids;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  std::vector<std::uint32_t> claude_ids(in.ConsumeIntegralInRange<std::size_t>(0, 8));
  for (std::uint32_t& id : claude_ids) id = in.ConsumeIntegral<std::uint32_t>();
  const std::string text = in.ConsumeRemainingBytesAsString();

  const std::vector<std::uint32_t> ids = qw::parse_pid_file(text);
  QW_FUZZ_CHECK(ids == reference_ids(text));

  // As Set-Content writes them (CR LF after each), the ids read back whole.
  std::string written;
  for (const std::uint32_t id : ids) written += std::to_string(id) + "\r\n";
  QW_FUZZ_CHECK(qw::parse_pid_file(written) == ids);

  // Ascending and distinct: the union of both sources.
  const std::vector<std::uint32_t> merged = qw::merge_detected(claude_ids, ids);
  std::set<std::uint32_t> all(claude_ids.begin(), claude_ids.end());
  all.insert(ids.begin(), ids.end());
  QW_FUZZ_CHECK(merged == std::vector<std::uint32_t>(all.begin(), all.end()));
  return 0;
}
