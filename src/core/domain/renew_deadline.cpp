/*
 * Turns a date text into Unix seconds: the text is split at its dashes, the fields are parsed and
 * checked, the date becomes a day count and the days are scaled to seconds. Limits are tested
 * before the arithmetic they protect, as signed overflow is undefined.
 */
#include "core/domain/renew_deadline.hpp"

#include <limits>

#include "core/support/text.hpp"

namespace qw {
namespace {

constexpr std::int64_t SECONDS_PER_DAY = 86400;

// One "-"-separated field: non-empty, optional "+", decimal digits.
std::optional<std::int64_t> parse_field(std::string_view field) {
  long long value = 0;
  if (!parse_i64(field, /*allow_minus=*/false, value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::int64_t> days_from_civil(std::int64_t year, std::int64_t month,
                                            std::int64_t day) {
  // Years this far out would overflow the era arithmetic; their instant
  // leaves the 64-bit seconds range long before.
  constexpr std::int64_t year_limit = std::numeric_limits<std::int64_t>::max() / 366;
  if (year > year_limit || year < -year_limit) return std::nullopt;
  // The year is counted from March, which puts the leap day at its end.
  const std::int64_t y = month <= 2 ? year - 1 : year;
  // Division truncates toward zero, so negative years are shifted to round down: y = -1 gives era
  // -1 and yoe 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = (month + 9) % 12;
  // Days before month mp, March being 0: mp = 1 gives 155 / 5 = 31, mp = 2 gives 308 / 5 = 61.
  const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days. For 1970-01-01, era 4 and doe 135080 add up to 719468, so
  // the result is 0.
  return era * 146097 + doe - 719468;
}

std::optional<std::int64_t> parse_renew_deadline(std::string_view text) {
  text = trim(text);
  const std::size_t first = text.find('-');
  if (first == std::string_view::npos) {
    return std::nullopt;
  }
  const auto year = parse_field(text.substr(0, first));
  if (!year) return std::nullopt;
  const std::size_t second = text.find('-', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto month = parse_field(text.substr(first + 1, second - first - 1));
  if (!month || *month < 1 || *month > 12) return std::nullopt;
  // A third dash ends the day and the rest is ignored: 2025-03-04-x reads as 2025-03-04.
  const std::size_t third = text.find('-', second + 1);
  const auto day = parse_field(text.substr(
      second + 1, third == std::string_view::npos ? std::string_view::npos : third - second - 1));
  // 31 passes in every month: 2025-02-31 runs over into 2025-03-03.
  if (!day || *day < 1 || *day > 31) return std::nullopt;
  const auto days = days_from_civil(*year, *month, *day);
  if (!days) return std::nullopt;
  constexpr std::int64_t max_days = std::numeric_limits<std::int64_t>::max() / SECONDS_PER_DAY;
  if (*days > max_days || *days < -max_days) return std::nullopt;
  return *days * SECONDS_PER_DAY;
}

}  // namespace qw
