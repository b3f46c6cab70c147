#include "core/domain/http_reply.hpp"

#include <gtest/gtest.h>

namespace {

TEST(EchoRequest, IsTheFixedBlock) {
  EXPECT_EQ(qw::build_echo_request({"ip-api.com", "/line?fields=query"}),
            "GET /line?fields=query HTTP/1.0\r\nHost: ip-api.com\r\n"
            "User-Agent: quillon-watch/1.0\r\nAccept: */*\r\n\r\n");
}

struct ReplyCase {
  const char* name;
  std::string reply;
  std::optional<std::string> ip;
};

TEST(ExtractExitIp, ReadsOnlyTheFirstBody) {
  const ReplyCase cases[] = {
      {"plain", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n198.51.100.4\n", "198.51.100.4"},
      {"body then more", "HTTP/1.0 200 OK\r\n\r\n198.51.100.4\r\n\r\nextra text", "198.51.100.4"},
      {"404 with address", "HTTP/1.1 404 Not Found\r\n\r\n203.0.113.9", "203.0.113.9"},
      {"no blank line", "HTTP/1.1 200 OK\r\n198.51.100.4\r\n", std::nullopt},
      {"bare LF separator", "HTTP/1.1 200 OK\n\n198.51.100.4", std::nullopt},
      {"garbage body", "HTTP/1.1 200 OK\r\n\r\n<html>hi</html>", std::nullopt},
      {"empty body", "HTTP/1.1 200 OK\r\n\r\n", std::nullopt},
      {"not normalised", "HTTP/1.1 200 OK\r\n\r\n010.0.0.1\n", "010.0.0.1"},
      {"invalid bytes in headers", std::string("HTTP/1.1 200 OK\r\nX: \xff\xfe\r\n\r\n1.2.3.4"), "1.2.3.4"},
      {"invalid byte in body", std::string("HTTP/1.1 200 OK\r\n\r\n1.2.3.4\xff"), std::nullopt},
      {"empty reply", "", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qw::extract_exit_ip(c.reply), c.ip) << "case: " << c.name;
  }
}

// The same parser reads the IPv6 endpoints' replies; each family takes only
// its own kind of address.
TEST(ExtractExitIp, EachFamilyTakesOnlyItsOwnAddress) {
  const struct {
    const char* name;
    std::string reply;
    std::optional<std::string> ipv4;
    std::optional<std::string> ipv6;
  } cases[] = {
      {"IPv6 body", "HTTP/1.1 200 OK\r\n\r\n2001:db8::7\n", std::nullopt, "2001:db8::7"},
      {"as written", "HTTP/1.0 200 OK\r\n\r\n2001:0DB8:0::7\r\n\r\nmore", std::nullopt,
       "2001:0DB8:0::7"},
      {"IPv4 body", "HTTP/1.1 200 OK\r\n\r\n198.51.100.4", "198.51.100.4", std::nullopt},
      {"zone id", "HTTP/1.1 200 OK\r\n\r\nfe80::1%eth0", std::nullopt, std::nullopt},
      {"no blank line", "HTTP/1.1 200 OK\r\n2001:db8::7\r\n", std::nullopt, std::nullopt},
      {"garbage", std::string("\x00\xff\xfeNOT HTTP AT ALL\x07\r\n\r\n\xc3("), std::nullopt,
       std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qw::extract_exit_ip(c.reply), c.ipv4) << "case: " << c.name;
    EXPECT_EQ(qw::extract_exit_ipv6(c.reply), c.ipv6) << "case: " << c.name;
  }
}

}  // namespace
