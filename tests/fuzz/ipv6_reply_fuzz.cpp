// The IPv6 check on what reaches it: an echo body from the IPv6 endpoints
// and a line of the IPv6 cache. glibc's inet_pton is the independent
// oracle: on a text without a NUL, after the suite's trim, both must agree
// on validity and on the 16 bytes. The reply is also read as a whole, and
// any 16 bytes spelled by inet_ntop must parse back to themselves.
#include <arpa/inet.h>

#include <cstring>
#include <string>

#include "core/domain/exit_ip_cache.hpp"
#include "core/domain/http_reply.hpp"
#include "core/support/ipv6.hpp"
#include "core/support/text.hpp"
#include "fuzz_support.hpp"

namespace {

std::optional<qw::Ipv6Bytes> oracle(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  in6_addr address{};
  if (inet_pton(AF_INET6, std::string(text).c_str(), &address) != 1) return std::nullopt;
  qw::Ipv6Bytes bytes;
  std::memcpy(bytes.data(), &address, bytes.size());
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = qw::fuzz::as_text(data, size);
  const std::string_view trimmed = qw::trim(text);
  const auto parsed = qw::parse_ipv6(text);
  QW_FUZZ_CHECK(parsed == oracle(trimmed));
  QW_FUZZ_CHECK(parsed.has_value() == qw::is_valid_ipv6(text));

  // The whole input as a reply: an address comes out only from the body,
  // exactly as written, and it is one the oracle takes.
  const auto body = qw::extract_exit_ipv6(text);
  if (body) {
    QW_FUZZ_CHECK(oracle(*body).has_value());
    QW_FUZZ_CHECK(!qw::extract_exit_ip(text).has_value());
  }
  const std::string reply = "HTTP/1.1 200 OK\r\n\r\n" + std::string(text);
  if (parsed && text.find("\r\n\r\n") == std::string_view::npos) {
    const auto read = qw::extract_exit_ipv6(reply);
    QW_FUZZ_CHECK(read && qw::same_ipv6(*read, std::string(trimmed)));
  }

  // A cache line keeps what a valid address says.
  const auto entry = qw::read_cache_entry("100 " + std::string(text), 101, 25, qw::IpFamily::V6);
  if (entry && entry->ip) QW_FUZZ_CHECK(qw::is_valid_ipv6(*entry->ip));

  // Round trip of any 16 bytes through inet_ntop's spelling.
  if (size >= 16) {
    in6_addr address{};
    std::memcpy(&address, data, 16);
    char spelled[INET6_ADDRSTRLEN] = {};
    QW_FUZZ_CHECK(inet_ntop(AF_INET6, &address, spelled, sizeof(spelled)) != nullptr);
    const auto back = qw::parse_ipv6(spelled);
    QW_FUZZ_CHECK(back && std::memcmp(back->data(), data, 16) == 0);
    QW_FUZZ_CHECK(!qw::is_valid_ipv6(std::string(spelled) + "%1"));
  }
  return 0;
}
