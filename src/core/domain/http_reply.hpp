// Building the fixed echo request and reading the exit IP out of a reply.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/domain/endpoints.hpp"

namespace qw {

std::string build_echo_request(const IpEchoEndpoint& endpoint);

// The body between the first and the second CR LF CR LF, trimmed, when it is
// a valid IPv4 address; status and headers are never looked at.
std::optional<std::string> extract_exit_ip(std::string_view raw_reply);
// The same body when it is a valid IPv6 address, as the endpoint wrote it.
std::optional<std::string> extract_exit_ipv6(std::string_view raw_reply);

}  // namespace qw
