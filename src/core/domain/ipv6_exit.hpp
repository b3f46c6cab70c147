// What an IPv6 reading means against the optional IPv6 pin.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qw {

enum class Ipv6Verdict : std::uint8_t {
  NoPath,  // no IPv6 answer: nothing leaves over IPv6 (healthy)
  Pinned,  // the IPv6 exit is the pinned one: the tunnel carries IPv6
  Bypass,  // an IPv6 exit with no pin, or another one: traffic leaves past it
};

// pin: empty when nothing is pinned for IPv6. Compared by value.
Ipv6Verdict ipv6_verdict(std::string_view pin, const std::optional<std::string>& ip);

}  // namespace qw
