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

inline constexpr int IP_ECHO_TIMEOUT_MS = 6000;
// Far above any echo answer; a reply past it fails the row instead of
// growing without end.
inline constexpr std::size_t IP_ECHO_REPLY_CAP = 64 * 1024;

}  // namespace qw
