#include "core/domain/ipv6_exit.hpp"

#include "core/support/ipv6.hpp"

namespace qw {

Ipv6Verdict ipv6_verdict(std::string_view pin, const std::optional<std::string>& ip) {
  if (!ip) return Ipv6Verdict::NoPath;
  return same_ipv6(pin, *ip) ? Ipv6Verdict::Pinned : Ipv6Verdict::Bypass;
}

}  // namespace qw
