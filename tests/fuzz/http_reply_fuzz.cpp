// The reply of an IP echo endpoint, as any misbehaving or hostile endpoint
// may send it. Raw bytes on purpose: extract_exit_ip decodes them itself.
#include <string>

#include "core/domain/http_reply.hpp"
#include "core/support/ipv4.hpp"
#include "core/support/text.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply = qw::fuzz::as_text(data, size);
  const auto ip = qw::extract_exit_ip(reply);
  if (ip) {
    QW_FUZZ_CHECK(qw::is_valid_ipv4(*ip));
    QW_FUZZ_CHECK(qw::trim(*ip) == *ip);
    // The answer, served as a body of its own, is read back unchanged.
    QW_FUZZ_CHECK(qw::extract_exit_ip("HTTP/1.1 200 OK\r\n\r\n" + *ip) == ip);
  }

  const std::size_t head_end = reply.find("\r\n\r\n");
  if (head_end == std::string_view::npos) {
    QW_FUZZ_CHECK(!ip);
    return 0;
  }
  // Status line and headers are never looked at: another head, same answer.
  const std::string body_on = std::string(reply.substr(head_end + 4));
  QW_FUZZ_CHECK(qw::extract_exit_ip("HTTP/1.0 500 X\r\n\r\n" + body_on) == ip);
  // The body ends at the next CR LF CR LF: what follows it does not count.
  QW_FUZZ_CHECK(qw::extract_exit_ip(std::string(reply) + "\r\n\r\n10.0.0.1") == ip);
  return 0;
}
