// exit-ip-cache.txt, which two programs rewrite and anyone may damage. The
// programs hand the parser only valid UTF-8 (read_text_file); it gets raw
// bytes here, a superset of that.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "core/domain/exit_ip_cache.hpp"
#include "core/support/ipv4.hpp"
#include "core/support/text.hpp"
#include "fuzz_support.hpp"

namespace {

void check_hit(const std::optional<qw::CacheHit>& hit, std::uint64_t max_age) {
  if (!hit) return;
  QW_FUZZ_CHECK(max_age > 0);  // an age of 0 is never fresh
  if (hit->ip) QW_FUZZ_CHECK(qw::is_valid_ipv4(*hit->ip) && qw::trim(*hit->ip) == *hit->ip);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const auto now = in.ConsumeIntegral<std::int64_t>();
  const auto max_age = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::uint64_t>(0, 30)
                                        : in.ConsumeIntegral<std::uint64_t>();
  const auto written = in.ConsumeIntegral<std::int64_t>();
  const bool failure = in.ConsumeBool();
  const std::uint8_t quad[4] = {in.ConsumeIntegral<std::uint8_t>(), in.ConsumeIntegral<std::uint8_t>(),
                                in.ConsumeIntegral<std::uint8_t>(), in.ConsumeIntegral<std::uint8_t>()};
  const std::string tail = in.ConsumeRandomLengthString(16);
  const std::string line = in.ConsumeRemainingBytesAsString();

  check_hit(qw::read_cache_line(line, now, max_age), max_age);

  // What a program writes reads back as the same answer while it is fresh;
  // the age wraps as an unsigned number, so a time from the future is stale.
  std::optional<std::string> ip;
  if (!failure) {
    ip = std::to_string(quad[0]) + "." + std::to_string(quad[1]) + "." + std::to_string(quad[2]) +
         "." + std::to_string(quad[3]);
  }
  const std::string written_line = qw::format_cache_line(written, ip);
  const bool fresh = static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(written) < max_age;
  // Blanks and line ends around it, and anything after a blank, change nothing.
  for (const std::string& text :
       {written_line, " \r\n" + written_line + "\r\n", written_line + " " + tail}) {
    const auto hit = qw::read_cache_line(text, now, max_age);
    QW_FUZZ_CHECK(hit.has_value() == fresh);
    if (hit) QW_FUZZ_CHECK(hit->ip == ip);
  }
  return 0;
}
