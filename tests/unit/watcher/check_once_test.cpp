#include "watcher/check_once.hpp"

#include <gtest/gtest.h>

namespace {

struct VerdictCase {
  const char* name;
  const char* expected;
  // Empty when the lookup got no answer; the report then has no exit IP line.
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
    const auto got = qw::check_once_verdict(c.expected, c.exit_ip, "ip-api.com");
    EXPECT_EQ(got.text, c.text) << c.name;
    EXPECT_EQ(got.exit_code, c.exit_code) << c.name;
  }
  EXPECT_EQ(qw::check_once_expected_line("203.0.113.7"), "expected : 203.0.113.7\n");
  EXPECT_EQ(qw::check_once_expected_line(""), "expected : <none>\n");
}

}  // namespace
