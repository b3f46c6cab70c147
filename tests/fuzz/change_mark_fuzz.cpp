// tunnel-change.txt, the tray's mark of the last tunnel change, which both
// programs read around every probe. Oracle: std::from_chars on the trimmed
// text. Each next mark differs from the one read and reads back as itself,
// so that a change is never lost to a mark that does not parse.
#include <fuzzer/FuzzedDataProvider.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

#include "core/domain/exit_ip_cache.hpp"
#include "core/support/text.hpp"
#include "fuzz_support.hpp"

namespace {

std::uint64_t reference_mark(std::string_view text) {
  text = qw::trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() < '0' || text.front() > '9') return 0;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? value : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::int64_t now = in.ConsumeIntegral<std::int64_t>();
  const std::string text = in.ConsumeRemainingBytesAsString();

  const std::uint64_t mark = qw::parse_change_mark(text);
  QW_FUZZ_CHECK(mark == reference_mark(text));
  const std::uint64_t next = qw::next_change_mark(mark, now);
  QW_FUZZ_CHECK(next != mark);
  QW_FUZZ_CHECK(qw::parse_change_mark(std::to_string(next)) == next);
  // Within the clock's sane range, marks only grow and never fall behind
  // the current second.
  if (mark < static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) &&
      now >= 0 && now < (std::int64_t{1} << 40)) {
    QW_FUZZ_CHECK(next > mark && next >= static_cast<std::uint64_t>(now) * 1000);
  }
  return 0;
}
