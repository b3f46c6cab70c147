#include "core/domain/http_reply.hpp"

#include "core/support/ipv4.hpp"
#include "core/support/ipv6.hpp"
#include "core/support/text.hpp"

namespace qw {

std::string build_echo_request(const IpEchoEndpoint& endpoint) {
  std::string request = "GET ";
  request += endpoint.path;
  request += " HTTP/1.0\r\nHost: ";
  request += endpoint.host;
  request += "\r\nUser-Agent: quillon-watch/1.0\r\nAccept: */*\r\n\r\n";
  return request;
}

namespace {

// The body between the first and the second blank line, trimmed; none
// without a blank line.
std::optional<std::string> reply_body(std::string_view raw_reply) {
  const std::string text = sanitize_utf8(raw_reply);
  constexpr std::string_view separator = "\r\n\r\n";
  const std::size_t head_end = text.find(separator);
  if (head_end == std::string::npos) return std::nullopt;
  const std::size_t body_start = head_end + separator.size();
  const std::size_t body_end = text.find(separator, body_start);
  return std::string(trim(std::string_view(text).substr(
      body_start, body_end == std::string::npos ? std::string::npos : body_end - body_start)));
}

}  // namespace

std::optional<std::string> extract_exit_ip(std::string_view raw_reply) {
  auto body = reply_body(raw_reply);
  if (!body || !is_valid_ipv4(*body)) return std::nullopt;
  return body;
}

std::optional<std::string> extract_exit_ipv6(std::string_view raw_reply) {
  auto body = reply_body(raw_reply);
  if (!body || !is_valid_ipv6(*body)) return std::nullopt;
  return body;
}

}  // namespace qw
