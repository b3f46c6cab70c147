// The renewal date of renew-deadline.txt as a Unix instant.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qw {

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12; the day
// may overflow the month).
std::optional<std::int64_t> days_from_civil(std::int64_t year, std::int64_t month,
                                            std::int64_t day);

// 00:00:00 UTC of a "Y-M-D" text, or none. Years whose instant leaves the
// signed 64-bit range give none.
std::optional<std::int64_t> parse_renew_deadline(std::string_view text);

}  // namespace qw
