// renew-deadline.txt, written by hand. The bytes take the programs' path
// (decode_text_file) and also reach the parser raw. Dates the fuzzer picks
// are written out the ways a user may write them and must parse to
// days_from_civil * 86400, which in turn must agree with std::chrono's
// calendar wherever that reaches (years up to 32767).
#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <limits>
#include <string>

#include "core/domain/renew_deadline.hpp"
#include "core/support/text.hpp"
#include "fuzz_support.hpp"
#include "tray/icon/tray_icon.hpp"

namespace {

constexpr std::int64_t DAY = 86400;
const char* const BLANKS[] = {"", " ", "\t", "\r\n", "\n", "\xC2\xA0", "\xE2\x80\x83"};

void check_instant(const std::optional<std::int64_t>& instant, std::int64_t now) {
  if (!instant) return;
  QW_FUZZ_CHECK(*instant % DAY == 0);
  // The tooltip's countdown of any deadline, at any time since 1970.
  const std::string suffix = qw::renewal_suffix_text(true, instant, now);
  QW_FUZZ_CHECK(!suffix.empty() && qw::is_valid_utf8(suffix));
}

std::string field(std::int64_t value, std::size_t zeros, bool plus) {
  return (plus ? "+" : "") + std::string(zeros, '0') + std::to_string(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const auto now = in.ConsumeIntegral<std::int64_t>() & std::numeric_limits<std::int64_t>::max();
  const std::int64_t year = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::int64_t>(0, 40000)
                                             : in.ConsumeIntegralInRange<std::int64_t>(
                                                   0, std::numeric_limits<std::int64_t>::max());
  const auto month = in.ConsumeIntegralInRange<std::int64_t>(1, 12);
  const auto day = in.ConsumeIntegralInRange<std::int64_t>(1, 31);
  const auto shape = in.ConsumeIntegral<std::uint32_t>();
  const std::string bytes = in.ConsumeRemainingBytesAsString();

  const auto raw = qw::parse_renew_deadline(bytes);
  check_instant(raw, now);
  // Anything from a third "-" on is ignored.
  if (raw && qw::trim(bytes) == bytes) {
    QW_FUZZ_CHECK(qw::parse_renew_deadline(bytes + "-" + bytes) == raw);
  }
  if (const auto text = qw::decode_text_file(bytes)) check_instant(qw::parse_renew_deadline(*text), now);

  std::string date = BLANKS[shape % std::size(BLANKS)];
  date += field(year, (shape >> 3) & 3, (shape >> 5) & 1) + "-" +
          field(month, (shape >> 6) & 1, (shape >> 7) & 1) + "-" +
          field(day, (shape >> 8) & 1, (shape >> 9) & 1);
  if ((shape >> 10) & 1) date += "-" + bytes;
  if (!((shape >> 10) & 1)) date += BLANKS[(shape >> 11) % std::size(BLANKS)];
  const auto parsed = qw::parse_renew_deadline(date);
  const auto days = qw::days_from_civil(year, month, day);
  if (days && *days <= std::numeric_limits<std::int64_t>::max() / DAY) {
    QW_FUZZ_CHECK(parsed == *days * DAY);
  } else {
    QW_FUZZ_CHECK(!parsed);
  }
  check_instant(parsed, now);

  if (year <= 32767) {
    using namespace std::chrono;
    const sys_days first{std::chrono::year(static_cast<int>(year)) /
                         std::chrono::month(static_cast<unsigned>(month)) / 1};
    // A day past the month's end runs on into the next month.
    const auto expected = (first + std::chrono::days(day - 1)).time_since_epoch().count();
    QW_FUZZ_CHECK(days == expected);
  }
  return 0;
}
