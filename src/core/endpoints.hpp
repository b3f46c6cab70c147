// The IP echo endpoints, asked strictly in this order on TCP port 80.
#pragma once

#include <cstddef>

namespace qw {

struct IpEchoEndpoint {
  const char* host;
  const char* path;
};

inline constexpr IpEchoEndpoint IP_ECHO_ENDPOINTS[] = {
    {"ip-api.com", "/line?fields=query"},
    {"api.ipify.org", "/"},
    {"checkip.amazonaws.com", "/"},
};

// Each send and receive call, and each connection attempt.
inline constexpr int IP_ECHO_TIMEOUT_MS = 6000;
// One endpoint's whole exchange, from the first connection attempt to the
// last byte, so a peer that drips a byte every few seconds cannot hold a
// row for hours: a probe of the three rows ends within a fixed time.
inline constexpr int IP_ECHO_EXCHANGE_DEADLINE_MS = 15000;
// Far above any echo answer; a reply past it fails the row instead of
// growing without end.
inline constexpr std::size_t IP_ECHO_REPLY_CAP = 64 * 1024;

}  // namespace qw
