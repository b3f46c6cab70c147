/*
 * Checks the text and exit code that a one-shot check of the exit address produces, from tables of
 * inputs and with no network. Each row hands a pinned address and the address seen, or nullopt for
 * no answer, to check_once_verdict and compares the whole text as well as the code. The second
 * table adds a pinned and a seen IPv6 address, which can turn a healthy or an offline result into
 * exit code 4.
 */
#include "watcher/check_once.hpp"

#include <gtest/gtest.h>

namespace {

struct VerdictCase {
  const char* name;
  const char* pinned;
  std::optional<std::string> exit_ip;
  const char* text;
  int exit_code;
};

TEST(WatcherOptions, CheckOnceReportByTable) {
  const VerdictCase cases[] = {
      {"ok", "203.0.113.7", "203.0.113.7",
       "exit IP  : 203.0.113.7\nSTATUS   : OK \xE2\x80\x94 tunnel healthy\n", 0},
      {"leak", "203.0.113.7", "198.51.100.4",
       "exit IP  : 198.51.100.4\nSTATUS   : LEAK \xE2\x80\x94 exit IP mismatch!\n", 1},
      {"leading zeros differ", "10.0.0.1", "010.0.0.1",
       "exit IP  : 010.0.0.1\nSTATUS   : LEAK \xE2\x80\x94 exit IP mismatch!\n", 1},
      {"offline", "203.0.113.7", std::nullopt,
       "STATUS   : OFFLINE \xE2\x80\x94 cannot reach ip-api.com\n", 2},
      {"offline before config", "", std::nullopt,
       "STATUS   : OFFLINE \xE2\x80\x94 cannot reach ip-api.com\n", 2},
      {"no expected IP", "", "198.51.100.4", "exit IP  : 198.51.100.4\nCONFIG   : no expected IP\n",
       3},
  };
  for (const auto& c : cases) {
    const auto got = qw::check_once_verdict(c.pinned, c.exit_ip, "ip-api.com");
    EXPECT_EQ(got.text, c.text) << c.name;
    EXPECT_EQ(got.exit_code, c.exit_code) << c.name;
  }
  EXPECT_EQ(qw::check_once_pinned_line("203.0.113.7"), "expected : 203.0.113.7\n");
  EXPECT_EQ(qw::check_once_pinned_line(""), "expected : <none>\n");
}

// The IPv6 side: a bypass has its own exit code and outranks everything
// but a wrong IPv4 exit; no IPv6 path or the pinned one changes nothing.
TEST(WatcherOptions, CheckOnceWithTheIpv6Side) {
  const std::string bypass_status =
      "STATUS   : LEAK \xE2\x80\x94 IPv6 bypass, traffic leaves past the tunnel!\n";
  const struct {
    const char* name;
    const char* pinned;
    std::optional<std::string> exit_ip;
    // The braces hold the pinned IPv6 first and the seen one second, so {"2001:db8::6",
    // "2001:db8::5"} reports 2001:db8::5 as the exit. Unlike IPv4, spelling does not matter here:
    // 2001:DB8:0::5 matches 2001:db8::5.
    qw::Ipv6CheckInput ipv6;
    std::string text;
    int exit_code;
  } cases[] = {
      {"no IPv6 path", "203.0.113.7", "203.0.113.7", {"", std::nullopt},
       "exit IP  : 203.0.113.7\nSTATUS   : OK \xE2\x80\x94 tunnel healthy\n", 0},
      {"pinned IPv6", "203.0.113.7", "203.0.113.7", {"2001:db8::5", "2001:DB8:0::5"},
       "exit IP  : 203.0.113.7\nSTATUS   : OK \xE2\x80\x94 tunnel healthy\n", 0},
      {"bypass", "203.0.113.7", "203.0.113.7", {"", "2001:db8::5"},
       "exit IP  : 203.0.113.7\nIPv6 exit: 2001:db8::5 (pinned <none>)\n" + bypass_status, 4},
      {"another IPv6", "203.0.113.7", "203.0.113.7", {"2001:db8::6", "2001:db8::5"},
       "exit IP  : 203.0.113.7\nIPv6 exit: 2001:db8::5 (pinned 2001:db8::6)\n" + bypass_status, 4},
      {"IPv4 leak first", "203.0.113.7", "198.51.100.4", {"", "2001:db8::5"},
       "exit IP  : 198.51.100.4\nSTATUS   : LEAK \xE2\x80\x94 exit IP mismatch!\n", 1},
      {"bypass while IPv4 is offline", "203.0.113.7", std::nullopt, {"", "2001:db8::5"},
       "IPv6 exit: 2001:db8::5 (pinned <none>)\n" + bypass_status, 4},
  };
  for (const auto& c : cases) {
    const auto got = qw::check_once_verdict(c.pinned, c.exit_ip, "ip-api.com", c.ipv6);
    EXPECT_EQ(got.text, c.text) << c.name;
    EXPECT_EQ(got.exit_code, c.exit_code) << c.name;
  }
}

}  // namespace
