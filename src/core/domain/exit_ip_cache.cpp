#include "core/domain/exit_ip_cache.hpp"

#include <limits>

#include "core/support/ipv4.hpp"
#include "core/support/ipv6.hpp"
#include "core/support/text.hpp"

namespace qw {

std::optional<CacheHit> read_cache_line(std::string_view text, std::int64_t now,
                                        std::uint64_t max_age_secs) {
  auto entry = read_cache_entry(text, now, max_age_secs);
  if (!entry) return std::nullopt;
  return CacheHit{std::move(entry->ip)};
}

std::uint64_t parse_change_mark(std::string_view text) {
  long long count = 0;
  return parse_i64(trim(text), /*allow_minus=*/false, count) ? static_cast<std::uint64_t>(count) : 0;
}

std::uint64_t next_change_mark(std::uint64_t previous, std::int64_t now_secs) {
  // Marks stay within what parse_change_mark reads back.
  constexpr auto top = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  const std::uint64_t floor =
      now_secs <= 0 ? 0 : now_secs > std::int64_t{top / 1000} ? top : static_cast<std::uint64_t>(now_secs) * 1000;
  if (previous < top) return previous + 1 > floor ? previous + 1 : floor;
  // A mark at the top (a damaged file) starts again from the clock's: any
  // other number tells the change all the same.
  return floor != previous ? floor : previous - 1;
}

std::optional<CacheEntry> read_cache_entry(std::string_view text, std::int64_t now,
                                           std::uint64_t max_age_secs, IpFamily family) {
  const auto fields = split_whitespace(text);
  if (fields.size() < 2) return std::nullopt;
  long long written = 0;
  if (!parse_i64(fields[0], /*allow_minus=*/true, written)) return std::nullopt;
  // Unsigned on purpose: an entry from the future gets a huge age and is
  // never trusted.
  const std::uint64_t age =
      static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(written);
  if (age >= max_age_secs) return std::nullopt;
  if (fields[1] == "-") return CacheEntry{written, std::nullopt};
  const bool valid = family == IpFamily::V4 ? is_valid_ipv4(fields[1]) : is_valid_ipv6(fields[1]);
  if (valid) return CacheEntry{written, std::string(fields[1])};
  return std::nullopt;
}

std::string format_cache_line(std::int64_t now, const std::optional<std::string>& ip) {
  return std::to_string(now) + " " + (ip ? *ip : std::string("-"));
}

}  // namespace qw
