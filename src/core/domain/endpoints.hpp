// The IP echo endpoints, asked strictly in this order on TCP port 80: the
// IPv4 ones over IPv4 sockets only.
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

// The IPv6 echo endpoints: names with only IPv6 addresses, asked in this
// order over IPv6 sockets only, with the same request, limits and parser.
// An answer from them means traffic has a way out over IPv6.
inline constexpr IpEchoEndpoint IP_ECHO_ENDPOINTS_V6[] = {
    {"api6.ipify.org", "/"},
    {"v6.ident.me", "/"},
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
