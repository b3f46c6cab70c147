/*
 * Checks which texts pass as a dotted IPv4 address, with blanks around it allowed and anything
 * else beside it refused.
 */
#include "core/support/ipv4.hpp"

#include <gtest/gtest.h>

namespace {

struct Ipv4Case {
  const char* text;
  bool valid;
};

TEST(Ipv4, AcceptsAndRejectsByTable) {
  const Ipv4Case cases[] = {
      {"10.0.0.1", true},          {" 10.0.0.1 ", true},      {"\t10.0.0.1\r\n", true},
      {"001.002.003.004", true},   {"0.0.0.0", true},         {"255.255.255.255", true},
      {"256.1.1.1", false},        {"1.2.3", false},          {"1.2.3.4.5", false},
      {"1..2.3", false},           {"1.2.3.4x", false},       {"+1.2.3.4", false},
      {".1.2.3", false},           {"1.2.3.", false},         {"", false},
      {"1.2.3.0004", false},       {"1.2 .3.4", false},       {"１.2.3.4", false},
      {"1.2.3.-4", false},         {"10.0.0.1 comment", false},
  };
  // A part has one to three digits and a value up to 255: 001 passes, 0004 has a digit too many
  // and 256 is too large.
  for (const auto& c : cases) {
    EXPECT_EQ(qw::is_valid_ipv4(c.text), c.valid) << "case: [" << c.text << "]";
  }
}

}  // namespace
